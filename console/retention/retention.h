/*
 * Declares the two QML types behind the retention page. RetentionOverviewModel implements
 * QQmlParserStatus so that its first read waits for componentComplete. One overview model can feed
 * several RetentionEditor objects, each bound to one kind. All of the overview's derived
 * properties share the changed signal. The editor's computed properties share stateChanged, and
 * the notice has its own signal, so a notice is not redrawn with every edit.
 */
#pragma once

#include "console/net/apiclient.h"
#include "console/retention/retentionrules.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace korvane::retention {

/// The retention overview: both kinds' policies, what is stored, the last cleanups and the queue.
class RetentionOverviewModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    /// Reads while active, and again each time it becomes active.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString recordingsBadge READ recordingsBadge NOTIFY changed)
    Q_PROPERTY(QString screenshotsBadge READ screenshotsBadge NOTIFY changed)
    Q_PROPERTY(QString pendingLine READ pendingLine NOTIFY changed)
    Q_PROPERTY(bool pendingWarning READ pendingWarning NOTIFY changed)

public:
    // The editor PUTs to this path followed by "/" and the kind.
    static inline const QString Path = QStringLiteral("/api/data-retention");
    // Becomes errorText when an answer is read but cannot be turned into an overview; it is also
    // handed to readObject.
    static inline const QString Fallback = QStringLiteral("Failed to load retention.");

    explicit RetentionOverviewModel(QObject *parent = nullptr);

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    bool active() const { return m_active; }
    void setActive(bool active);
    bool loading() const { return m_loading; }
    bool loaded() const { return m_overview.has_value(); }
    QString errorText() const { return m_errorText; }
    QString recordingsBadge() const;
    QString screenshotsBadge() const;
    // Both of these are computed on every read from the same helper: the line and whether it is a
    // warning.
    QString pendingLine() const { return m_overview ? pendingDeletionsLine(*m_overview).first : QString(); }
    bool pendingWarning() const { return m_overview && pendingDeletionsLine(*m_overview).second; }

    // Raw access for the editor, which needs sweepIntervalMinutes for its status line and impact
    // text.
    const std::optional<RetentionOverview> &overview() const { return m_overview; }
    /// The state of "recordings" or "screenshots"; nothing before a load.
    std::optional<RetentionKindState> kindState(const QString &kind) const;

    /// Reads again; a failed read replaces what was shown with the error.
    Q_INVOKABLE void reload();

    // Nothing needs doing before the properties are set; loading is held back until
    // componentComplete.
    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void apiChanged();
    void activeChanged();
    void changed();

private:
    // Applies its answer only if generation still equals m_generation when the request returns.
    QCoro::Task<> load(quint64 generation);

    // Becomes null if the client is destroyed, after which reload does nothing.
    QPointer<ApiClient> m_api;
    std::optional<RetentionOverview> m_overview;
    QString m_errorText;
    // Starts true, so an instance with no active binding loads as soon as it is complete.
    bool m_active = true;
    bool m_loading = false;
    // Set by componentComplete; until then setApi and setActive never start a read.
    bool m_complete = false;
    // Raised by every reload; only the newest read may change the state.
    quint64 m_generation = 0;
};

/// One kind's retention editor: auto delete on or off and the period, saving with the confirmation of
/// items the change deletes at once.
class RetentionEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    Q_PROPERTY(korvane::retention::RetentionOverviewModel *overview READ overview WRITE setOverview NOTIFY overviewChanged REQUIRED)
    /// "recordings" or "screenshots".
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY overviewChanged REQUIRED)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY stateChanged)
    /// A preset's index, or -1 for "Custom…".
    Q_PROPERTY(int presetIndex READ presetIndex WRITE setPresetIndex NOTIFY stateChanged)
    Q_PROPERTY(double customNumber READ customNumber WRITE setCustomNumber NOTIFY stateChanged)
    Q_PROPERTY(bool customDays READ customDays WRITE setCustomDays NOTIFY stateChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY stateChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    Q_PROPERTY(bool confirming READ confirming NOTIFY stateChanged)
    Q_PROPERTY(QString impactCount READ impactCount NOTIFY stateChanged)
    Q_PROPERTY(QString impactText READ impactText NOTIFY stateChanged)
    Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY stateChanged)
    Q_PROPERTY(QString header READ header NOTIFY stateChanged)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY stateChanged)
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY noticeChanged)
    Q_PROPERTY(QString noticeTone READ noticeTone NOTIFY noticeChanged)
    Q_PROPERTY(QStringList presetLabels READ presetLabels CONSTANT)

public:
    // Passed to readErrorMessage for a failed save.
    static inline const QString SaveFallback = QStringLiteral("Failed to save.");

    explicit RetentionEditor(QObject *parent = nullptr);

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    RetentionOverviewModel *overview() const { return m_overview; }
    void setOverview(RetentionOverviewModel *overview);
    QString kind() const { return m_kind; }
    void setKind(const QString &kind);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);
    int presetIndex() const { return m_choice.presetIndex; }
    void setPresetIndex(int index);
    double customNumber() const { return m_choice.customNumber; }
    void setCustomNumber(double number);
    bool customDays() const { return m_choice.customDays; }
    void setCustomDays(bool days);
    // Depends only on the period; a valid period is still needed while auto delete is off.
    bool valid() const { return chosenHours(m_choice).has_value(); }
    bool canSave() const;
    bool saving() const { return m_saving; }
    // True while a 409 impact waits for confirm or keep.
    bool confirming() const { return m_impact.has_value(); }
    QString impactCount() const;
    QString impactText() const;
    QString confirmLabel() const;
    QString header() const;
    QString statusLine() const;
    QString noticeText() const { return m_noticeText; }
    QString noticeTone() const { return m_noticeTone; }
    QStringList presetLabels() const;

    Q_INVOKABLE void save();
    /// "Keep current policy": closes the confirmation; nothing is sent.
    Q_INVOKABLE void keep();
    /// "Save and delete {n}".
    Q_INVOKABLE void confirm();

Q_SIGNALS:
    void apiChanged();
    void overviewChanged();
    void stateChanged();
    void noticeChanged();

private:
    QCoro::Task<> send(bool confirmImmediateDeletion, quint64 generation);
    void rebuild(bool force);
    void setNotice(const QString &text, const QString &tone);
    // The kind exactly as set, used after the count in impactCount.
    QString kindName() const { return m_kind; }

    QPointer<ApiClient> m_api;
    QPointer<RetentionOverviewModel> m_overview;
    // The link to the current overview's changed signal, kept so it can be cut when the overview
    // is replaced.
    QMetaObject::Connection m_connection;
    QString m_kind;
    // The last stored policy seen for this kind; canSave and rebuild compare the edits with it.
    std::optional<RetentionPolicyState> m_stored;
    bool m_enabled = false;
    PeriodChoice m_choice;
    // Set only from a 409 answer; every edit, a successful save and any other failure clear it.
    std::optional<RetentionImpact> m_impact;
    // The hours sent by the request that produced m_impact; confirm sends these.
    int m_impactHours = 0;
    bool m_saving = false;
    QString m_noticeText;
    QString m_noticeTone;
    // Separate from the overview's counter; every save or confirm raises it so that only the
    // newest answer is applied.
    quint64 m_generation = 0;
};

} // namespace korvane::retention
