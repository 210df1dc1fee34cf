/*
 * Drives the Employees table and its summary cards from the workstation store. EmployeeRowsModel
 * is a filter proxy over the store; it hides rows by department and search text and adds break and
 * view roles read straight from the store. EmployeesViewModel mirrors each store row's status and
 * department in m_facts and keeps per-status counts, a department histogram and a copy of the
 * break summaries. It updates these incrementally from dataChanged and breaksChanged and falls
 * back to a full rebuild on structural changes. Nothing shows until setStore runs, and it hands
 * the same store to the rows model.
 */
#include "console/employees/employeesviewmodel.h"

#include "console/employees/employeerules.h"
#include "console/ui/formats.h"

namespace korvane::employees {

using workstations::WorkstationStatus;

// The rows.

EmployeeRowsModel::EmployeeRowsModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    // Filters again when source data changes, so a record whose department or text changes enters
    // or leaves the table.
    setDynamicSortFilter(true);
    // count is the proxy's row count, so every structural change of the proxy emits countChanged,
    // which the view model turns into headingChanged.
    connect(this, &QAbstractItemModel::rowsInserted, this, &EmployeeRowsModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &EmployeeRowsModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &EmployeeRowsModel::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &EmployeeRowsModel::countChanged);
}

void EmployeeRowsModel::setStore(WorkstationStore *store)
{
    // Held as a QPointer so the filter and data roles see null, and return nothing, once the store
    // is destroyed.
    m_store = store;
    setSourceModel(store);
}

void EmployeeRowsModel::setDepartment(std::optional<QString> department)
{
    if (m_department == department)
        return;
    m_department = std::move(department);
    // Runs filterAcceptsRow again over all source rows.
    invalidateRowsFilter();
}

void EmployeeRowsModel::setSearch(const QString &searchText)
{
    // Normalised once here so filterAcceptsRow compares against a ready needle; "  Ann " and "ann"
    // are the same search and do not filter again.
    const QString needle = searchText.trimmed().toLower();
    if (m_needle == needle)
        return;
    m_needle = needle;
    invalidateRowsFilter();
}

bool EmployeeRowsModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    if (!m_store)
        return false;
    const auto record = m_store->recordAt(sourceRow);
    if (!record)
        return false;
    // The department must match exactly, including case. The search instead looks for a
    // case-insensitive substring of name, department, email or VM name.
    if (m_department && record->dept != *m_department)
        return false;
    if (m_needle.isEmpty())
        return true;
    return record->employee.toLower().contains(m_needle) || record->dept.toLower().contains(m_needle) ||
           record->email.toLower().contains(m_needle) || record->vm.toLower().contains(m_needle);
}

void EmployeeRowsModel::breaksChangedFor(const QString &vmId)
{
    if (!m_store)
        return;
    // Does nothing for VMs unknown to the store or hidden by the filter. Otherwise only the three
    // break roles of that one row are announced.
    const int sourceRow = m_store->rowOf(vmId);
    if (sourceRow < 0)
        return;
    const QModelIndex shown = mapFromSource(m_store->index(sourceRow));
    if (shown.isValid())
        Q_EMIT dataChanged(shown, shown, {BreakTodayRole, OnBreakRole, OverBreakRole});
}

QVariant EmployeeRowsModel::data(const QModelIndex &index, int role) const
{
    // Roles below BreakTodayRole pass through the proxy to the store. The custom roles are
    // computed from the record and its break summary on every read.
    if (role < BreakTodayRole || !m_store || !index.isValid())
        return QSortFilterProxyModel::data(index, role);
    const auto record = m_store->recordAt(mapToSource(index).row());
    if (!record)
        return {};
    switch (role) {
    case WorkstationIdRole:
        return record->id;
    case BreakTodayRole:
        return breakTodayText(m_store->breakSummaryOf(record->id).totalBreakSeconds);
    case OnBreakRole:
        return m_store->breakSummaryOf(record->id).onBreak;
    case OverBreakRole: {
        const auto summary = m_store->breakSummaryOf(record->id);
        // Overstay counts only while a break is active.
        return summary.onBreak && summary.activeBreakIsOverstay;
    }
    case CanViewRole:
        return record->status == WorkstationStatus::Connected;
    case ViewHintRole:
        return record->status == WorkstationStatus::Connected
                   ? QStringLiteral("Open live stream")
                   : QStringLiteral("VM is %1").arg(workstations::statusValue(record->status));
    default:
        return {};
    }
}

QHash<int, QByteArray> EmployeeRowsModel::roleNames() const
{
    // Adds the custom role names to the store's own names so QML can use both.
    QHash<int, QByteArray> names = QSortFilterProxyModel::roleNames();
    names.insert({{BreakTodayRole, "breakToday"},
                  {OnBreakRole, "breakActive"},
                  {OverBreakRole, "breakOverstay"},
                  {CanViewRole, "canView"},
                  {ViewHintRole, "viewHint"},
                  {WorkstationIdRole, "workstationId"}});
    return names;
}

// The section.

EmployeesViewModel::EmployeesViewModel(QObject *parent) : QObject(parent)
{
    // The heading includes the visible row count, so it follows the rows model's count.
    connect(&m_rows, &EmployeeRowsModel::countChanged, this, &EmployeesViewModel::headingChanged);
}

void EmployeesViewModel::setStore(WorkstationStore *store)
{
    if (m_store == store)
        return;
    // Drops every connection from the previous store to this object before wiring the new one.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    m_rows.setStore(store);
    if (store) {
        connect(store, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &first, const QModelIndex &last) { rowsChanged(first.row(), last.row()); });
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
            connect(store, signal, this, &EmployeesViewModel::rebuild);
        }
        connect(store, &QAbstractItemModel::rowsMoved, this, &EmployeesViewModel::rebuild);
        connect(store, &QAbstractItemModel::modelReset, this, &EmployeesViewModel::rebuild);
        connect(store, &QAbstractItemModel::layoutChanged, this, &EmployeesViewModel::rebuild);
        connect(store, &WorkstationStore::breaksChanged, this, &EmployeesViewModel::breaksUpdated);
    }
    // Runs for a null store too, which empties the figures; breaksUpdated then returns early and
    // leaves m_breaks as it was.
    rebuild();
    breaksUpdated();
    Q_EMIT storeChanged();
}

void EmployeesViewModel::rebuild()
{
    // Full pass over every record. A missing record counts as Offline with an empty department, so
    // m_facts stays aligned index for index with the store.
    m_facts.clear();
    m_byStatus.fill(0);
    // The old keys are kept to tell whether the dropdown's set of names actually changed.
    const QMap<QString, int> before = m_departments;
    m_departments.clear();
    const int count = m_store ? m_store->count() : 0;
    m_facts.reserve(size_t(count));
    for (int row = 0; row < count; ++row) {
        const auto record = m_store->recordAt(row);
        RowFacts facts;
        if (record) {
            facts.status = record->status;
            facts.dept = record->dept;
        }
        // m_byStatus is indexed by the status enum's value and has seven slots.
        ++m_byStatus[size_t(facts.status)];
        ++m_departments[facts.dept];
        m_facts.push_back(std::move(facts));
    }
    // Breaks count only workstations in the list.
    m_onBreak = 0;
    for (auto it = m_breaks.cbegin(); it != m_breaks.cend(); ++it)
        m_onBreak += it->onBreak && m_store && m_store->rowOf(it.key()) >= 0;
    // Only a change in the set of names, not in their counts, refreshes the dropdown and finds the
    // chosen department again.
    if (before.keys() != m_departments.keys()) {
        Q_EMIT departmentsChanged();
        applyDepartmentFilter();
    }
    Q_EMIT figuresChanged();
}

void EmployeesViewModel::rowsChanged(int first, int last)
{
    // Falls back to a full rebuild when there is no store or the range is not covered by m_facts.
    if (!m_store || last >= int(m_facts.size()) || first < 0) {
        rebuild();
        return;
    }
    bool figures = false;
    bool departments = false;
    for (int row = first; row <= last; ++row) {
        const auto record = m_store->recordAt(row);
        // A missing record keeps its previous facts.
        if (!record)
            continue;
        RowFacts &facts = m_facts[size_t(row)];
        if (facts.status != record->status) {
            --m_byStatus[size_t(facts.status)];
            ++m_byStatus[size_t(record->status)];
            facts.status = record->status;
            figures = true;
        }
        if (facts.dept != record->dept) {
            // The dropdown changes if the key count changes or if a name was added or dropped.
            // Example: the only "Sales" row becomes new "Ops"; the size goes 3→2→3, but the dirty
            // flag is set, so the list is emitted again.
            const qsizetype keys = m_departments.size();
            removeDepartment(facts.dept);
            addDepartment(record->dept);
            facts.dept = record->dept;
            departments |= keys != m_departments.size() || m_departmentsDirty;
            // Reset for each row so the flag reflects only that row's swap.
            m_departmentsDirty = false;
            figures = true;
        }
    }
    if (departments) {
        Q_EMIT departmentsChanged();
        applyDepartmentFilter();
    }
    if (figures)
        Q_EMIT figuresChanged();
}

void EmployeesViewModel::addDepartment(const QString &dept)
{
    // Post-increment yields 0 only for a name not seen before, because operator[] inserts it at 0.
    if (m_departments[dept]++ == 0)
        m_departmentsDirty = true;
}

void EmployeesViewModel::removeDepartment(const QString &dept)
{
    auto it = m_departments.find(dept);
    if (it == m_departments.end())
        return;
    // A name leaves the map with its last workstation; unknown names are ignored.
    if (--*it <= 0) {
        m_departments.erase(it);
        m_departmentsDirty = true;
    }
}

void EmployeesViewModel::breaksUpdated()
{
    if (!m_store)
        return;
    // The break map is small next to the estate (today's breaks): compare it entry by entry and touch
    // only the rows whose break columns changed.
    const auto &summaries = m_store->breakSummaries();
    QList<QString> changed;
    int onBreak = 0;
    for (auto it = summaries.cbegin(); it != summaries.cend(); ++it) {
        const BreakState now{it->onBreak, it->activeBreakIsOverstay, it->totalBreakSeconds};
        auto known = m_breaks.find(it.key());
        if (known == m_breaks.end()) {
            // A new entry with default state (not on break, no time) is recorded but needs no row
            // repaint.
            if (now != BreakState{})
                changed.append(it.key());
            m_breaks.insert(it.key(), now);
        } else if (*known != now) {
            *known = now;
            changed.append(it.key());
        }
        // The on-break total is counted again from the summaries, again only for VMs present in
        // the store.
        onBreak += now.onBreak && m_store->rowOf(it.key()) >= 0;
    }
    // Entries missing from the summaries can exist only when the sizes differ, since every summary
    // key was just inserted. Each such entry is dropped and its row repainted so its break columns
    // clear.
    if (m_breaks.size() != summaries.size()) {
        for (auto it = m_breaks.begin(); it != m_breaks.end();) {
            if (summaries.contains(it.key())) {
                ++it;
                continue;
            }
            changed.append(it.key());
            it = m_breaks.erase(it);
        }
    }
    // The rows model reads breaks from the store itself, so these notifications only tell views
    // which rows to read again.
    for (const QString &vmId : std::as_const(changed))
        m_rows.breaksChangedFor(vmId);
    // figuresChanged is emitted for breaks only when the on-break count moves.
    if (onBreak != m_onBreak) {
        m_onBreak = onBreak;
        Q_EMIT figuresChanged();
    }
}

void EmployeesViewModel::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    // The raw text is kept for the heading, while the rows model trims and lower-cases its own
    // copy.
    m_rows.setSearch(text);
    Q_EMIT searchTextChanged();
    // The heading depends on whether a search is typed, so it can change even when the row count
    // does not.
    Q_EMIT headingChanged();
}

void EmployeesViewModel::setRole(const QString &role)
{
    if (m_role == role)
        return;
    m_role = role;
    Q_EMIT roleChanged();
}

void EmployeesViewModel::setDepartmentIndex(int index)
{
    // Out-of-range indexes fall back to 0 ("All"). The choice is stored by name so it can be found
    // again when the list changes. Example: with departments {Ops, Sales}, index 2 picks Sales.
    if (index < 0 || index > m_departments.size())
        index = 0;
    m_chosenDepartment = index == 0 ? std::nullopt : std::optional<QString>(m_departments.keys().at(index - 1));
    // The filter is still applied when the index is unchanged, since the name at that index may
    // differ.
    if (m_departmentIndex != index) {
        m_departmentIndex = index;
        Q_EMIT departmentChanged();
    }
    m_rows.setDepartment(m_chosenDepartment);
}

void EmployeesViewModel::applyDepartmentFilter()
{
    // The chosen department keeps its place by value when the list of departments changes.
    int index = 0;
    if (m_chosenDepartment) {
        const QStringList keys = m_departments.keys();
        const qsizetype at = keys.indexOf(*m_chosenDepartment);
        // Example: Sales chosen at index 2 of {Ops, Sales}; adding Admin moves it to index 3. If
        // Sales disappears, the choice resets to "All".
        index = at < 0 ? 0 : int(at) + 1;
        if (at < 0)
            m_chosenDepartment.reset();
    }
    if (index != m_departmentIndex) {
        m_departmentIndex = index;
        Q_EMIT departmentChanged();
    }
    m_rows.setDepartment(m_chosenDepartment);
}

QVariantList EmployeesViewModel::departments() const
{
    QVariantList list;
    for (auto it = m_departments.cbegin(); it != m_departments.cend(); ++it)
        list.append(QVariantMap{{QStringLiteral("label"), it.key().isEmpty() ? format::unknown() : it.key()},
                                {QStringLiteral("value"), it.key()}});
    return list;
}

QVariantList EmployeesViewModel::figures() const
{
    // Total is formatted once for the Online footnote, "of N reporting".
    const QString all = format::count(total());
    auto figure = [](const QString &label, int value, const QString &footnote) {
        return QVariantMap{{QStringLiteral("label"), label},
                           {QStringLiteral("value"), format::count(value)},
                           {QStringLiteral("footnote"), footnote}};
    };
    return {figure(QStringLiteral("Workstations"), total(), QStringLiteral("enrolled machines")),
            figure(QStringLiteral("Online"), online(), QStringLiteral("of %1 reporting").arg(all)),
            figure(QStringLiteral("On Break"), onBreak(), QStringLiteral("right now")),
            figure(QStringLiteral("Offline"), offline(), QStringLiteral("not reporting")),
            figure(QStringLiteral("Departments"), departmentCount(), QStringLiteral("across the estate"))};
}

QString EmployeesViewModel::heading() const
{
    return employeesHeading(m_searchText, m_rows.count());
}

QString EmployeesViewModel::subheading() const
{
    return QStringLiteral("%1 employees · %2 VMs connected").arg(format::count(total()), format::count(online()));
}

QString EmployeesViewModel::footer() const
{
    // Visible rows against all rows in the store.
    return QStringLiteral("Showing %1 of %2 employees").arg(format::count(m_rows.count()), format::count(total()));
}

bool EmployeesViewModel::canAddWorkstation() const
{
    // Only these two role strings may add workstations; any other role, or an empty one, may not.
    return m_role == QLatin1String("SuperAdministrator") || m_role == QLatin1String("Administrator");
}

} // namespace korvane::employees
