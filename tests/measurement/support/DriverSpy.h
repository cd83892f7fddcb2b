/*
 * Plays the owner of a measurement-system driver in tests, acting as both its callback and its
 * measurement control. What the driver reports is appended in order of arrival to plain lists,
 * which a test polls or compares afterwards. There is no locking, so reports and the test's reads
 * have to happen on one thread.
 */
#pragma once
// The owner's side of a driver under test: records every report the driver makes and offers a
// live antenna list, as the measurement control does.

#include "measurement/antennas/AntennaList.h"
#include "measurement/base/MeasurementSystem.h"

#include <QStringList>

#include <cstdint>
#include <vector>

namespace yuf::test {

struct DriverSpy : IyufMeasurementSystemCallback, IyufMeasurementControl {
    explicit DriverSpy(IClock* clock = nullptr) : list(nullptr, clock) {}

    void MeasurementSystemLogMessage(TyufMeasurementSystem*, const QString& m) override { logs << m; }
    void MeasurementSystemStatusMessage(TyufMeasurementSystem*, std::int32_t id, const QString& m) override
    {
        // Id and text are kept in one string, such as "3|Main- text"; bare() takes the text out
        // again.
        statuses << QStringLiteral("%1|%2").arg(id).arg(m);
    }
    void MeasurementSystemErrorMessage(TyufMeasurementSystem*, std::int32_t id, const QString& m) override
    {
        errors << QStringLiteral("%1|%2").arg(id).arg(m);
    }
    void MeasurementSystemStateChanged(TyufMeasurementSystem*, TyufStartupSequence s) override { states.push_back(s); }
    void MeasurementSystemPositionDataReceived(TyufMeasurementSystem*, const RyufPositionRec& p) override
    {
        positions.push_back(p);
    }
    void MeasurementSystemNotifyEvent(TyufMeasurementSystem*, std::int32_t id, const QString&) override
    {
        notifies.push_back(id);
    }
    // With withList set to false the spy plays an owner that has no antenna list.
    TyufAntennaList* GetAntennaList() override { return withList ? &list : nullptr; }
    void ActivateTransponder(std::uint16_t) override {}
    void DeactivateTransponder(std::uint16_t) override {}

    // Report texts without the "<field>- " prefix.
    static QString bare(const QString& text) { return text.section(QStringLiteral("- "), 1); }
    // Matches a part of the line, so a test need not know the prefix.
    bool logged(const QString& part) const
    {
        for (const QString& l : logs)
            if (l.contains(part))
                return true;
        return false;
    }

    TyufAntennaList list;
    bool withList = true;
    QStringList logs, statuses, errors;
    std::vector<TyufStartupSequence> states;
    std::vector<RyufPositionRec> positions;
    std::vector<std::int32_t> notifies;
};

} // namespace yuf::test
