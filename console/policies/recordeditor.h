#pragma once

#include "console/net/apiclient.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace korvane::policies {

/// What the policy editors share around the record they edit: the client, a load that starts when the
/// component is complete and again whenever its scope changes (answers of an earlier load are dropped),
/// and the loading / load error / saving / saved / save error state. Subclasses hold the record and the
/// edits, read and write them, and say what a save needs.
class RecordEditor : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ANONYMOUS
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    Q_PROPERTY(bool saved READ saved NOTIFY stateChanged)
    Q_PROPERTY(QString saveError READ saveError NOTIFY stateChanged)

public:
    explicit RecordEditor(QObject *parent = nullptr);

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    bool loading() const { return m_loading; }
    virtual bool loaded() const = 0;
    QString errorText() const { return m_errorText; }
    bool saving() const { return m_saving; }
    bool saved() const { return m_saved; }
    QString saveError() const { return m_saveError; }

    /// Forgets the record and the edits and reads it again.
    Q_INVOKABLE void reload();
    /// Saves the edits when there is something to save and no save is running.
    Q_INVOKABLE void save();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void apiChanged();
    void stateChanged();

protected:
    /// Forgets the record and every edit.
    virtual void clearRecord() = 0;
    /// Whether there is anything to read (a client, and a workstation where one is needed).
    virtual bool canLoad() const { return m_api != nullptr; }
    /// Starts the reads of load `generation`.
    virtual void startLoad(quint64 generation) = 0;
    /// Whether the edits may be saved now.
    virtual bool readyToSave() const = 0;
    /// Starts the save of the edits of load `generation`.
    virtual void startSave(quint64 generation) = 0;

    /// The scope changed (a workstation): reloads once the component is complete.
    void scopeChanged();
    /// Whether an answer belongs to the current load: a reload or a new scope drops what is on its way.
    bool isCurrent(quint64 generation) const { return generation == m_generation; }
    /// The load answered: with an error, the message shown in place of the record.
    void finishLoad(const QString &error = QString());
    /// The save answered; `saved` shows "Saved" until the next edit.
    void finishSave(bool saved);
    void failSave(const QString &message);
    /// An edit: "Saved" goes away.
    void edited();
    /// "Reset": the edits are gone, and so are the last save's marks.
    void clearSaveMarks();

    QPointer<ApiClient> m_api;

private:
    QString m_errorText;
    QString m_saveError;
    bool m_loading = false;
    bool m_saving = false;
    bool m_saved = false;
    bool m_complete = false;
    quint64 m_generation = 0;
};

} // namespace korvane::policies
