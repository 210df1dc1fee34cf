#pragma once

#include "demo/workstations.h"

#include <QObject>
#include <QRandomGenerator>
#include <QTimer>

#include <functional>

namespace korvane::demo {

// The estate's agents, played by a timer: workstations lose and regain their connection, capture pauses
// and fails, employees take breaks and overstay them, identity warnings come and go. Every change updates
// the record first and is then published as the hub event an agent's report would cause. Tests switch the
// timer off and drive the same changes through the public functions.
class AgentSimulation : public QObject {
    Q_OBJECT
public:
    // Hands an event (name and its one argument object) about a workstation to the hub.
    using Publisher =
        std::function<void(const QString &event, const QJsonObject &argument, const Workstation &)>;

    AgentSimulation(Estate &estate, quint32 seed, Publisher publish, QObject *parent = nullptr);

    // Milliseconds between two steps; 0 stops the timer.
    void setInterval(int milliseconds);
    int interval() const { return m_timer.isActive() ? m_timer.interval() : 0; }

    // Heartbeats of the connected agents, breaks that ran over, then one random change in the estate.
    void step();

    // Each returns false (and publishes nothing) for an unknown workstation or a change that cannot apply.
    bool changeStatus(const QString &id, const QString &status, const QString &captureState = QString(),
                      const QString &captureDetail = QString());
    bool startBreak(const QString &id, int plannedSeconds, const QDateTime &startedUtc = QDateTime());
    bool endBreak(const QString &id);
    bool raiseIdentityWarning(const QString &id, const QString &verdict, const QString &addresses,
                              bool refused);
    bool clearIdentityWarning(const QString &id);
    // Publishes "Overstay" once for every open break past its planned length; returns how many.
    int reportOverstays();

private:
    void stepStatus(Workstation &w);
    void stepBreak(Workstation &w);
    void stepIdentity(Workstation &w);
    void publishBreak(const QString &kind, const Workstation &w, const BreakPeriod &period,
                      const QDateTime &now);

    Estate &m_estate;
    QRandomGenerator m_random;
    Publisher m_publish;
    QTimer m_timer;
    QList<QString> m_onBreak; // ids with an open break, so the overstay check does not walk the estate
};

} // namespace korvane::demo
