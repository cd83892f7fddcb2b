#pragma once
// Helpers of the live recording and antenna map tests: database-layer tables as the dataset sees
// them (athletes, prepared recordings with their inventory, measurement pitches; the rest are the
// null tables), prepared transponders, live samples, and client-configuration folders of one test.

#include "DatasetTestSupport.h"

#include "model/seams/NullServices.h"
#include "shared/clientconfig/ClientConfig.h"
#include "support/TestSupport.h"

#include <optional>
#include <vector>

namespace yuf::test {

// ---- tables of the database layer, as the dataset sees them ----------------------------------------------

class Athlete final : public IyufdbAthlete {
public:
    Athlete(std::int32_t id, QString name) : id_(id), name_(std::move(name)) {}
    QString FRegistrationID() const override { return {}; }
    std::int32_t ID() const override { return id_; }
    QString ShortName() const override { return name_; }

private:
    std::int32_t id_;
    QString name_;
};

class Players final : public TyufNullPlayers {
public:
    void Find(std::int32_t teamID) override { foundTeam = teamID; }
    void LoadPrepareRec(std::int32_t id) override { loadedPreparation = id; }
    IyufdbAthlete* Locate(std::int32_t id) override { return id == athlete.ID() ? &athlete : nullptr; }
    IyufdbAthlete* LocateDefault(std::int32_t number) override { return number == defaultNumber ? &athlete : nullptr; }
    void PlayerToTransponder(IyufdbAthlete& a, TyufTransponderData& t, TyufNameRepresenting) override
    {
        t.SetAthleteName(a.ShortName());
        t.SetShirtNumber(a.ID());
    }
    Athlete athlete{42, "Ada"};
    std::int32_t defaultNumber = -1;
    std::int32_t loadedPreparation = 0;
    std::int32_t foundTeam = 0;
};

// Serves the recording and the inventory that the test keeps in its tables object.
class Preparations final : public TyufNullPrepareRecordings {
public:
    Preparations(const RyufPrepareRecording& recording, const std::vector<RyufAvailableTransponder>& inventory)
        : recording_(recording), inventory_(inventory)
    {
    }
    bool GetPrepareRecordingAndAntennas(std::int32_t id, RyufPrepareRecording& rec) override
    {
        ++loads;
        if (id != recording_.ID)
            return false;
        rec = recording_;
        return true;
    }
    std::optional<RyufAvailableTransponder> GetAvailableByAntenna(std::uint16_t antenna) override
    {
        for (const auto& t : inventory_)
            if (t.Antenna1ID == antenna || t.Antenna2ID == antenna)
                return t;
        return std::nullopt;
    }
    int loads = 0;

private:
    const RyufPrepareRecording& recording_;
    const std::vector<RyufAvailableTransponder>& inventory_;
};

class Pitches final : public IyufDBMeasurementPitches {
public:
    explicit Pitches(TyufMeasurementSystemType t) : type_(t) {}
    void GetPitchID(std::int32_t id) override { count_ = id == 9 ? 1 : 0; }
    std::int32_t GetObjectCount() const override { return count_; }
    TyufMeasurementSystemType GetMPTSystemType(std::int32_t) const override { return type_; }

private:
    TyufMeasurementSystemType type_;
    std::int32_t count_ = 0;
};

// The null tables but for the athletes, the preparations and the pitches (each dataset gets its
// own objects; the test reads them through the pointers kept here).
class Tables final : public TyufNullDatasetTables {
public:
    Players* players = nullptr;
    Preparations* preparations = nullptr;
    RyufPrepareRecording recording;
    std::vector<RyufAvailableTransponder> inventory;
    TyufMeasurementSystemType pitchType = mstZXY;

    std::unique_ptr<IyufdbPlayers> createPlayers(TyufDatabase*) override
    {
        auto p = std::make_unique<Players>();
        players = p.get();
        return p;
    }
    std::unique_ptr<IyufdbPrepareRecordings> createPrepareRecordings(TyufDatabase*) override
    {
        auto p = std::make_unique<Preparations>(recording, inventory);
        preparations = p.get();
        return p;
    }
    std::unique_ptr<IyufDBMeasurementPitches> createMeasurementPitches(TyufDatabase*) override
    {
        return std::make_unique<Pitches>(pitchType);
    }
};

inline RyufPrepareTransponder prepared(std::int32_t tpid, std::uint16_t a1, std::int32_t plrID = 0, bool enabled = true)
{
    RyufPrepareTransponder p;
    p.TPid = tpid;
    p.Antenna1ID = a1;
    p.PlrId = plrID;
    p.VestID = QStringLiteral("V%1").arg(tpid);
    p.AthleteName = QStringLiteral("Prepared %1").arg(tpid);
    p.Enabled = enabled;
    return p;
}

inline RyufJEPSample sampleAt(std::uint16_t antenna, std::uint32_t stamp)
{
    RyufJEPSample s;
    s.AntennaID = antenna;
    s.Timestamp = stamp;
    s.XinMM = 1000;
    s.YinMM = 2000;
    s.Quality = 10;
    return s;
}

// Client-configuration folders of one test, restored afterwards.
class ConfigFolders {
public:
    ConfigFolders()
        : field_(ClientConfig().HeldFieldDir()), defaultField_(ClientConfig().HeldDefaultField()),
          datasets_(ClientConfig().HeldDatasetDir()), video_(ClientConfig().HeldVideoDir())
    {
        ClientConfig().SetFieldDir(dir.qpath());
        ClientConfig().SetDatasetDir(dir.qpath());
        ClientConfig().SetVideoDir(dir.qpath());
    }
    ~ConfigFolders()
    {
        ClientConfig().SetFieldDir(field_);
        ClientConfig().SetDefaultField(defaultField_);
        ClientConfig().SetDatasetDir(datasets_);
        ClientConfig().SetVideoDir(video_);
    }
    TempDir dir;

private:
    QString field_, defaultField_, datasets_, video_;
};

} // namespace yuf::test
