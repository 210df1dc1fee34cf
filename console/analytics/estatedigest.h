#pragma once

#include "console/workstations/workstationstore.h"

#include "console/workstations/workstationrecord.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <array>
#include <bit>
#include <vector>
#include <memory>

/// One pass over the workstation records that the insights, the bell and the dashboard all read from.
namespace korvane::analytics {

/// A group of workstations with its size and the first few names in list order.
struct NamedGroup {
    int count = 0;
    QStringList names; // at most `NamedGroup::Kept`
    static constexpr int Kept = 3;
    void add(const QString &name)
    {
        if (names.size() < Kept)
            names.append(name);
        ++count;
    }
    bool operator==(const NamedGroup &) const = default;
};

/// A workstation that needs attention, as the dashboard lists it.
struct AttentionEntry {
    QString id;
    QString vm;
    QString employee;
    workstations::WorkstationStatus status = workstations::WorkstationStatus::Error;
    bool operator==(const AttentionEntry &) const = default;
};

struct EstateDigest {
    int total = 0;
    std::array<int, 7> byStatus{}; // indexed by WorkstationStatus
    int people = 0;                // distinct non-empty employee names
    NamedGroup offline;            // workstation names
    NamedGroup connecting;
    NamedGroup silent;        // offline or agentStopped
    NamedGroup captureFailed; // capture state "CaptureFailed", whatever the status
    QString captureDetail;    // the first non-empty detail among them
    NamedGroup vmError;       // status error without a capture failure
    NamedGroup updateRequired;
    NamedGroup impersonation; // identity warnings that read as a different computer
    NamedGroup unverified;    // identity warnings that read as not reported or not registered
    QList<AttentionEntry> attention; // the first six
    int attentionCount = 0;

    static constexpr int AttentionShown = 6;
    int count(workstations::WorkstationStatus status) const { return byStatus[size_t(status)]; }
    bool operator==(const EstateDigest &) const = default;
};

/// The digest of records in list order.
EstateDigest digestOf(const QList<workstations::WorkstationRecord> &records);

/// Accumulates records one by one (what `digestOf` does).
class DigestBuilder {
public:
    void add(const workstations::WorkstationRecord &record);
    EstateDigest finish();

private:
    EstateDigest m_digest;
    QSet<QString> m_people;
};

/// The shared digest of one workstation store, kept up to date as the store changes and handed out at
/// most once per event-loop turn however many hub events, refreshes and views there are.
/// `EstateFacts::of(store)` creates it on first use as a child of the store, so every view of that store
/// reads the same one.
///
/// A status event changes one row; the facts follow it in constant time (each group is a bit per row, so
/// a change flips a bit and the first names are found by scanning words from the start) rather than
/// walking 10,000 records again. Rows inserted, removed or moved rebuild everything once.
class EstateFacts : public QObject {
    Q_OBJECT
public:
    static EstateFacts *of(WorkstationStore *store);

    const EstateDigest &digest() const { return m_digest; }
    WorkstationStore *store() const { return m_store; }
    /// How many times the digest has been handed out (for tests and benchmarks).
    int passes() const { return m_passes; }

Q_SIGNALS:
    /// The digest, the store's live status, load state or break summaries changed.
    void changed();

private:
    enum Group { Offline, Connecting, Silent, CaptureFailed, VmError, UpdateRequired, Impersonation, Unverified,
                 Attention, GroupCount };
    /// The rows of one group: a bit per row and the number of bits set.
    class RowSet {
    public:
        void reset(size_t rows)
        {
            m_words.assign((rows + 63) / 64, 0);
            m_count = 0;
        }
        void set(int row, bool on)
        {
            quint64 &word = m_words[size_t(row) >> 6];
            const quint64 bit = quint64(1) << (row & 63);
            if (bool(word & bit) == on)
                return;
            word ^= bit;
            m_count += on ? 1 : -1;
        }
        int count() const { return m_count; }
        /// Calls `visit(row)` for the members in row order until it returns false.
        template<typename Visit>
        void visit(Visit visit) const
        {
            for (size_t w = 0; w < m_words.size(); ++w) {
                for (quint64 word = m_words[w]; word != 0; word &= word - 1) {
                    if (!visit(int(w * 64 + size_t(std::countr_zero(word)))))
                        return;
                }
            }
        }

    private:
        std::vector<quint64> m_words;
        int m_count = 0;
    };

    struct RowFacts {
        int status = -1; // none yet
        quint16 groups = 0;
        QString employee; // trimmed
    };

    explicit EstateFacts(WorkstationStore *store);
    void schedule();
    void rebuild();
    void updateRows(int first, int last);
    void setRow(int row, RowFacts facts);
    void publish();

    QPointer<WorkstationStore> m_store;
    std::vector<RowFacts> m_rows;
    std::array<RowSet, GroupCount> m_groups;
    std::array<int, 7> m_byStatus{};
    QHash<QString, int> m_people; // name -> workstations
    EstateDigest m_digest;
    bool m_scheduled = false;
    bool m_rebuild = false;
    int m_passes = 0;
};

} // namespace korvane::analytics
