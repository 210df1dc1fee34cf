#pragma once

#include "console/access/sections.h"
#include "console/net/apiclient.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

namespace korvane {

/// What the frame and the sections bind to: the signed-in administrator's role (read from the
/// current access token each time it changes), the per-tab access entries, and the sections these
/// allow. A failed read of the entries counts as no entries, so the role alone decides.
class SectionAccess : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    Q_PROPERTY(QString role READ role NOTIFY roleChanged)
    Q_PROPERTY(QString roleLabel READ roleLabel NOTIFY roleChanged)
    Q_PROPERTY(bool managing READ managing NOTIFY roleChanged)
    Q_PROPERTY(bool superAdministrator READ superAdministrator NOTIFY roleChanged)
    /// True once the entries were read (or their read failed) since the last `clear()`.
    Q_PROPERTY(bool entriesKnown READ entriesKnown NOTIFY accessChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    /// Allowed section ids in sidebar order.
    Q_PROPERTY(QStringList allowedSections READ allowedSections NOTIFY accessChanged)
    /// The allowed sections as `{id, label, path}` objects, in sidebar order.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY accessChanged)

public:
    static inline const QString Path = QStringLiteral("/api/tab-permissions/me");
    static inline const QString Fallback = QStringLiteral("Failed to load your access.");

    explicit SectionAccess(QObject *parent = nullptr);

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);

    QString role() const { return m_role.value_or(QString()); }
    QString roleLabel() const;
    bool managing() const { return access::isManagingRole(m_role); }
    bool superAdministrator() const { return m_role == access::SuperAdministrator; }
    bool entriesKnown() const { return m_entriesKnown; }
    bool loading() const { return m_loading; }
    QStringList allowedSections() const { return m_allowed; }
    QVariantList sections() const;
    QList<access::TabAccess> entries() const { return m_entries; }

    /// Reads the access entries again (at sign-in); earlier answers still on their way are dropped.
    Q_INVOKABLE void reload();
    /// Forgets the entries (at sign-out).
    Q_INVOKABLE void clear();
    Q_INVOKABLE bool isAllowed(const QString &sectionId) const { return m_allowed.contains(sectionId); }
    /// Where the frame should be: `current` when allowed or when nothing is allowed, else the first
    /// allowed section.
    Q_INVOKABLE QString sectionToShow(const QString &current) const;

    // The section vocabulary for QML.
    Q_INVOKABLE QString sectionLabel(const QString &id) const;
    Q_INVOKABLE QString sectionPath(const QString &id) const;
    Q_INVOKABLE QString sectionForPath(const QString &path) const { return access::sectionIdForPath(path); }

Q_SIGNALS:
    void apiChanged();
    void roleChanged();
    void accessChanged();
    void loadingChanged();

private:
    QCoro::Task<> load(quint64 generation);
    void readRole();
    void recompute();
    void setLoading(bool loading);

    QPointer<ApiClient> m_api;
    QMetaObject::Connection m_tokenConnection;
    std::optional<QString> m_role;
    QList<access::TabAccess> m_entries;
    QStringList m_allowed;
    bool m_entriesKnown = false;
    bool m_loading = false;
    quint64 m_generation = 0;
};

} // namespace korvane
