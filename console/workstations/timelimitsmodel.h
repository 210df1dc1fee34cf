#pragma once

#include "console/net/apiclient.h"
#include "console/workstations/timelimitrules.h"

#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace korvane {

/// The time-limit form: kind, target, label, minutes and how often, with the preset chips of the kind.
/// Its owner opens it (new, or filled from a rule) and sends what `request()` gives.
class TimeLimitForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A time-limit form belongs to its list")
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    Q_PROPERTY(QString title READ title NOTIFY openChanged)
    /// Changing a rule ("Save") rather than adding one ("Add limit").
    Q_PROPERTY(bool changing READ changing NOTIFY openChanged)
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY valuesChanged)
    Q_PROPERTY(QString target READ target WRITE setTarget NOTIFY valuesChanged)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY valuesChanged)
    Q_PROPERTY(QString minutes READ minutes WRITE setMinutes NOTIFY valuesChanged)
    Q_PROPERTY(QString repeat READ repeat WRITE setRepeat NOTIFY valuesChanged)
    /// `[{label, target, chosen}]` of the chosen kind.
    Q_PROPERTY(QVariantList presets READ presets NOTIFY valuesChanged)
    Q_PROPERTY(QString helpText READ helpText NOTIFY valuesChanged)

public:
    explicit TimeLimitForm(QObject *parent = nullptr) : QObject(parent) {}

    bool isOpen() const { return m_open; }
    QString title() const { return m_title; }
    bool changing() const { return !m_ruleId.isEmpty(); }
    QString ruleId() const { return m_ruleId; }
    int version() const { return m_version; }
    QString kind() const { return m_values.kind; }
    void setKind(const QString &kind);
    QString target() const { return m_values.target; }
    void setTarget(const QString &target);
    QString label() const { return m_values.label; }
    void setLabel(const QString &label);
    QString minutes() const { return m_values.minutes; }
    void setMinutes(const QString &minutes);
    QString repeat() const { return m_values.repeat; }
    void setRepeat(const QString &repeat);
    QVariantList presets() const;
    QString helpText() const;
    const workstations::LimitForm &values() const { return m_values; }

    /// Sets target and label from a preset chip.
    Q_INVOKABLE void choosePreset(int index);

    void openNew(const QString &title);
    void openChange(const QString &title, const QJsonObject &rule);
    void close();

Q_SIGNALS:
    void openChanged();
    void valuesChanged();

private:
    workstations::LimitForm m_values;
    bool m_open = false;
    QString m_title;
    QString m_ruleId;
    int m_version = 0;
};

/// What both lists of time limits share: the actions (change, remove, restart), the form, the busy mark
/// and the error line, and a reload after every action.
class TimeLimitsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Use TimeLimitsTabModel or EveryComputerLimitsModel")
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY listChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    /// The card or line whose action runs (a rule id), or "form"; empty when idle.
    Q_PROPERTY(QString busyKey READ busyKey NOTIFY busyKeyChanged)
    Q_PROPERTY(korvane::TimeLimitForm *form READ form CONSTANT)

public:
    static inline const QString AddFallback = QStringLiteral("Could not add the time limit.");
    static inline const QString SaveFallback = QStringLiteral("Could not save the time limit.");
    static inline const QString RemoveFallback = QStringLiteral("Could not remove the time limit.");
    static inline const QString RestartFallback = QStringLiteral("Could not restart the time limit.");
    static inline const QString AddTimeFallback = QStringLiteral("Could not give more time.");

    explicit TimeLimitsModel(QObject *parent = nullptr);

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    bool active() const { return m_active; }
    void setActive(bool active);
    bool loaded() const { return m_loaded; }
    QString errorText() const { return m_errorText; }
    QString busyKey() const { return m_busyKey; }
    TimeLimitForm *form() { return &m_form; }

    Q_INVOKABLE void reload();
    Q_INVOKABLE void openNewForm();
    Q_INVOKABLE void openChangeForm(const QString &ruleId);
    Q_INVOKABLE void cancelForm();
    /// Checks the form and adds or changes the rule; a check's message goes to the error line.
    Q_INVOKABLE void submitForm();
    Q_INVOKABLE void removeRule(const QString &ruleId);
    Q_INVOKABLE void restartRule(const QString &ruleId);

Q_SIGNALS:
    void apiChanged();
    void activeChanged();
    void listChanged();
    void errorTextChanged();
    void busyKeyChanged();

protected:
    /// The list call, its fallback, and the rule objects of its answer.
    virtual QString listPath() const = 0;
    virtual QString listFallback() const = 0;
    virtual QList<QJsonObject> rulesOf(const QJsonArray &items) const = 0;
    /// The workstation of new rules; empty for every computer.
    virtual QString scopeVmId() const = 0;
    virtual QString newFormTitle() const = 0;
    /// Whether the list can load (its inputs are set).
    virtual bool ready() const { return m_api != nullptr; }
    /// The list was (re)read; subclasses start or stop their timers here.
    virtual void activeChangedHook() {}

    /// Runs one action: busy mark, error cleared, the call, the error on failure, then a reload.
    void runAction(const QString &key, QByteArray method, const QString &path, std::optional<QJsonObject> body,
                   const QString &fallback, bool closesForm = false);
    const QJsonArray &items() const { return m_items; }
    QJsonObject ruleById(const QString &ruleId) const;
    void setError(const QString &text);
    void resetList();

private:
    QCoro::Task<> load(quint64 generation);
    QCoro::Task<> action(quint64 generation, QString key, QByteArray method, QString path,
                         std::optional<QJsonObject> body, QString fallback, bool closesForm);

    QPointer<ApiClient> m_api;
    bool m_active = false;
    bool m_loaded = false;
    QString m_errorText;
    QString m_busyKey;
    QJsonArray m_items;
    TimeLimitForm m_form;
    quint64 m_generation = 0;
    quint64 m_loadSerial = 0;
};

/// The workstation panel's `limits` tab: the computer's limit statuses, read when the tab opens and
/// every 30 seconds while `active` (failures shown), as cards.
class TimeLimitsTabModel : public korvane::TimeLimitsModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString vmId READ vmId WRITE setVmId NOTIFY vmIdChanged)
    /// One card per status, server order: `{ruleId, name, target, kind, repeatText, allComputers, off,
    /// stateText, exhausted, percent, tone, usedText, own, canRestart}`.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY listChanged)

public:
    static constexpr int RefreshMs = 30000;
    static inline const QString LoadFallback = QStringLiteral("Could not load this computer's time limits.");

    explicit TimeLimitsTabModel(QObject *parent = nullptr);

    QString vmId() const { return m_vmId; }
    void setVmId(const QString &id);
    QVariantList cards() const;
    void setRefreshInterval(int ms) { m_timer.setInterval(ms); }

    Q_INVOKABLE void giveMoreTime(const QString &ruleId, int minutes);

Q_SIGNALS:
    void vmIdChanged();

protected:
    QString listPath() const override;
    QString listFallback() const override { return LoadFallback; }
    QList<QJsonObject> rulesOf(const QJsonArray &items) const override;
    QString scopeVmId() const override { return m_vmId; }
    QString newFormTitle() const override { return QStringLiteral("New time limit for this computer"); }
    bool ready() const override { return TimeLimitsModel::ready() && !m_vmId.isEmpty(); }
    void activeChangedHook() override;

private:
    QString m_vmId;
    QTimer m_timer;
};

/// The every-computer block of the Monitoring Policies section: rules without a workstation, read once
/// when shown; only a Super Administrator changes them.
class EveryComputerLimitsModel : public korvane::TimeLimitsModel {
    Q_OBJECT
    QML_ELEMENT
    /// `[{ruleId, name, target, kind, allowanceText, off, canRestart}]`.
    Q_PROPERTY(QVariantList lines READ lines NOTIFY listChanged)

public:
    static inline const QString LoadFallback = QStringLiteral("Could not load the time limits.");

    explicit EveryComputerLimitsModel(QObject *parent = nullptr) : TimeLimitsModel(parent) {}

    QVariantList lines() const;

protected:
    QString listPath() const override { return QStringLiteral("/api/timed-access/rules"); }
    QString listFallback() const override { return LoadFallback; }
    QList<QJsonObject> rulesOf(const QJsonArray &items) const override;
    QString scopeVmId() const override { return {}; }
    QString newFormTitle() const override { return QStringLiteral("New time limit for every computer"); }
};

} // namespace korvane
