/*
 * Builds the null services: each creator makes a fresh object with make_unique, passes ownership
 * to the caller and ignores its arguments, so a null database pointer is accepted. The feeds and
 * the weather query live in the unnamed namespace and are reached only through the creators of
 * TyufNullLiveOutputs. Two methods throw EStreamError instead of quietly doing nothing, because
 * skipping stored data of unknown length would leave the stream at the wrong place for whatever is
 * read next. No object made here shares state with another.
 */
#include "model/seams/NullServices.h"

#include "model/seams/NullCalculation.h"

namespace yuf {

namespace {

// Leading byte of the block that WriteToStream produces. It must not become 0, because
// ReadFromStream takes 0 as a block without a count and would leave the four count bytes unread.
constexpr std::uint8_t cAgilityBlockVersion = 3;

// Drops the log callback it is given, so the callback is never called, and Start opens nothing.
// One class serves the three plain live connections created below.
class NullFeed final : public IyufLiveFeed {
public:
    void SetOnLogMessage(TyufLogMessageEvent) override {}
    void Start() override {}
};

class NullSCGFeed final : public IyufSCGFeed {
public:
    void SetOnLogMessage(TyufLogMessageEvent) override {}
    void Start() override {}
    void TestMessage() override {}
};

class NullGameOnFeed final : public IyufGameOnFeed {
public:
    void SetOnLogMessage(TyufLogMessageEvent) override {}
    void Start() override {}
    void SetDirectory(const QString&) override {}
};

class NullWeather final : public IyufWeatherApi {
public:
    // The false result is what tells a caller that there is no reading. Temperature gives 0, which
    // is also a possible temperature, while humidity, wind and clouds give -1, outside their
    // natural range.
    bool GetWeatherInfo() override { return false; }
    double Temperature() const override { return 0; }
    std::int32_t Humidity() const override { return -1; }
    QString Weather() const override { return {}; }
    double WindSpeed() const override { return -1.0; }
    std::int32_t WindDirection() const override { return -1; }
    std::int32_t Clouds() const override { return -1; }
};

} // namespace

// ---- agility block ---------------------------------------------------------------------------------

void TyufNullAgilityDefinitions::WriteToStream(BinaryWriter& w)
{
    // An empty list still takes up its place in the stream: the byte 3, then a 32-bit count of 0.
    // ReadFromStream accepts exactly this pair, so a block written here can be read back here.
    w.u8(cAgilityBlockVersion);
    w.i32(0);
}

void TyufNullAgilityDefinitions::ReadFromStream(BinaryReader& r)
{
    // Version 0 ends the block at once: no count follows, so none may be read. Any other version
    // number is accepted and goes on to the count.
    if (r.u8() == 0)
        return;
    // A count of 0 ends the block cleanly. With a count of 2, say, two definitions would still lie
    // ahead in the stream, and returning would make the next reader take their bytes for its own
    // data.
    if (r.i32() != 0)
        throw EStreamError("Agility definitions cannot be read without the database tables");
}

// ---- tables ------------------------------------------------------------------------------------------

std::unique_ptr<IyufdbDataset> TyufNullDatasetTables::createDatasetRow(TyufDatabase*)
{
    return std::make_unique<TyufNullDatasetRow>();
}
std::unique_ptr<IyufdbDatasets> TyufNullDatasetTables::createDatasets(TyufDatabase*)
{
    return std::make_unique<TyufNullDatasets>();
}
std::unique_ptr<IyufDatasetToDatabase> TyufNullDatasetTables::createDatasetToDatabase(TyufDatabase*)
{
    return std::make_unique<TyufNullDatasetToDatabase>();
}
std::unique_ptr<IyufdbPlayers> TyufNullDatasetTables::createPlayers(TyufDatabase*)
{
    return std::make_unique<TyufNullPlayers>();
}
std::unique_ptr<IyufdbMIPPlayers> TyufNullDatasetTables::createMIPPlayers(TyufDatabase*)
{
    return std::make_unique<TyufNullMIPPlayers>();
}
std::unique_ptr<IyufdbTransponders> TyufNullDatasetTables::createTransponders(TyufDatabase*)
{
    return std::make_unique<TyufNullTransponders>();
}
std::unique_ptr<IyufdbTeams> TyufNullDatasetTables::createTeams(TyufDatabase*)
{
    return std::make_unique<TyufNullTeams>();
}
std::unique_ptr<IyufdbDeviceTypes> TyufNullDatasetTables::createDeviceTypes(TyufDatabase*)
{
    return std::make_unique<TyufNullDeviceTypes>();
}
std::unique_ptr<IyufdbDeviceTypeSettingsTable> TyufNullDatasetTables::createDeviceTypeSettings(TyufDatabase*)
{
    return std::make_unique<TyufNullDeviceTypeSettings>();
}
std::unique_ptr<IyufdbAnalyzeDefinitionsTable> TyufNullDatasetTables::createAnalyzeDefinitions(TyufDatabase*)
{
    return std::make_unique<TyufNullAnalyzeDefinitions>();
}
std::unique_ptr<IyufdbAgilityDefinitionList> TyufNullDatasetTables::createAgilityDefinitions(TyufDatabaseConnection*)
{
    return std::make_unique<TyufNullAgilityDefinitions>();
}
std::unique_ptr<IyufdbPrepareRecordings> TyufNullDatasetTables::createPrepareRecordings(TyufDatabase*)
{
    return std::make_unique<TyufNullPrepareRecordings>();
}
std::unique_ptr<IyufdbMarkers> TyufNullDatasetTables::createMarkers(TyufDatabase*)
{
    return std::make_unique<TyufNullMarkers>();
}
std::unique_ptr<IyufdbClock> TyufNullDatasetTables::createClock(TyufDatabase*, std::int32_t)
{
    // The number is ignored too, so clocks created with different numbers behave alike.
    return std::make_unique<TyufNullClock>();
}
std::unique_ptr<IyufDBMeasurementPitches> TyufNullDatasetTables::createMeasurementPitches(TyufDatabase*)
{
    return std::make_unique<TyufNullMeasurementPitches>();
}
std::unique_ptr<IyufTransponderPositions> TyufNullDatasetTables::createTransponderPositions(TyufDataset&)
{
    return std::make_unique<TyufNullTransponderPositions>();
}

// ---- analysis ------------------------------------------------------------------------------------------

std::unique_ptr<IyufCalculation> TyufNullAnalysisEngine::createCalculation(IyufTransponderData&, IyufdbAnalyzeDef*,
                                                                           TyufCheckIsCanceled, bool)
{
    // The cancel check is dropped unasked, and neither the transponder data nor the definition is
    // looked at, so a null definition is fine.
    return std::make_unique<TyufNullCalculation>();
}

void TyufNullAnalysisEngine::ReadMemberCalculation(IyufTransponderData&, BinaryReader&, std::int32_t version)
{
    // Throws before taking a byte from the reader, whatever the version, and puts the version
    // number into the message. The caller must treat the load as failed rather than carry on with
    // the next member.
    throw EStreamError(QStringLiteral("Group members of session version %1 hold a calculation block that only "
                                      "the analysis engine can read")
                           .arg(version)
                           .toStdString());
}

// ---- outputs -------------------------------------------------------------------------------------------

std::unique_ptr<IyufSCGFeed> TyufNullLiveOutputs::createSCGConnection(TyufDataset&, const QString&, const QString&,
                                                                      std::int32_t)
{
    return std::make_unique<NullSCGFeed>();
}
std::unique_ptr<IyufGameOnFeed> TyufNullLiveOutputs::createGameOnConnection(TyufDataset&)
{
    return std::make_unique<NullGameOnFeed>();
}
std::unique_ptr<IyufLiveFeed> TyufNullLiveOutputs::createNokiaConnection(TyufDataset&)
{
    return std::make_unique<NullFeed>();
}
std::unique_ptr<IyufLiveFeed> TyufNullLiveOutputs::createQualogyConnection(TyufDataset&)
{
    return std::make_unique<NullFeed>();
}
std::unique_ptr<IyufLiveFeed> TyufNullLiveOutputs::createAMQPConnection(TyufDataset&)
{
    return std::make_unique<NullFeed>();
}
std::unique_ptr<IyufWeatherApi> TyufNullLiveOutputs::createWeatherApi(const QString&, const QString&)
{
    return std::make_unique<NullWeather>();
}
QString TyufNullLiveOutputs::HTTPGetFile(const QString&, const QString&, QString& errorText)
{
    // The same text goes out twice, through errorText and as the result, and replaces anything
    // errorText held before. No file is written.
    errorText = QStringLiteral("No HTTP client is installed");
    return errorText;
}

} // namespace yuf
