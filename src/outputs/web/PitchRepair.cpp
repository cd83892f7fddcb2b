/*
 * Reads pitch repair events and heatmaps from JSON, keeps them in memory with positions in whole
 * millimetres, and writes them back as JSON text or files. Both parsers go through openDocument
 * and MemberReader into local variables and replace the stored data once the whole document has
 * been read, so a rejected document leaves the old data in place. Content errors come back as
 * result codes with a text in FLastError, while a file that cannot be read throws. The file writer
 * queues its jobs and lets one pool task at a time write them in order.
 */
#include "outputs/web/PitchRepair.h"

#include "outputs/web/WebMembers.h"
#include "shared/ini/IniFile.h"
#include "shared/thread/PoolTask.h"
#include "shared/types/MathSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace yuf {

namespace {

constexpr int cMaxDepth = 256;

// A required or optional member of one element; the failures become the parse's LastError.
class MemberReader {
public:
    // Holds a reference, so the element must outlive the reader.
    explicit MemberReader(const OrderedJson& object) : FObject(object) {}

    // Accepts 12 and also 12.0, but throws for 12.5, for text and for values outside 32 bits.
    std::int32_t Integer(const char* name) const
    {
        const OrderedJson& v = required(name);
        if (v.is_number_integer()) {
            // An unsigned value above the signed 64-bit range is capped first. Converted directly,
            // 18446744073709551615 would turn into -1 and pass the range check below.
            const std::int64_t i = v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t(INT64_MAX)
                                       ? std::numeric_limits<std::int64_t>::max()
                                       : v.get<std::int64_t>();
            if (i >= std::numeric_limits<std::int32_t>::min() && i <= std::numeric_limits<std::int32_t>::max())
                return static_cast<std::int32_t>(i);
        } else if (v.is_number_float()) {
            const double d = v.get<double>();
            if (d == std::trunc(d) && d >= std::numeric_limits<std::int32_t>::min() &&
                d <= std::numeric_limits<std::int32_t>::max())
                return static_cast<std::int32_t>(d);
        }
        throw std::runtime_error(quoted(name) + " is not an integer");
    }
    double Number(const char* name) const
    {
        const OrderedJson& v = required(name);
        if (!v.is_number())
            throw std::runtime_error(quoted(name) + " is not a number");
        return v.get<double>();
    }
    // An integer number of metres in millimetres.
    std::int32_t WholeMetres(const char* name) const
    {
        const std::int32_t m = Integer(name);
        // The check comes before the multiplication, which could overflow: 2147483 m gives
        // 2147483000 mm and fits, 2147484 m is refused.
        if (m > std::numeric_limits<std::int32_t>::max() / 1000 || m < std::numeric_limits<std::int32_t>::min() / 1000)
            throw std::runtime_error(quoted(name) + " is out of range");
        return m * 1000;
    }
    // Metres as whole millimetres (halves to even).
    std::int32_t Millimetres(const char* name) const
    {
        const double mm = Number(name) * 1000.0;
        // Written as a negated comparison so that NaN, for which every ordered comparison is
        // false, is refused along with values that are too large. As an example of the rounding,
        // 0.0625 m is 62.5 mm and becomes 62.
        if (!(std::fabs(mm) <= std::numeric_limits<std::int32_t>::max()))
            throw std::runtime_error(quoted(name) + " is out of range");
        return RoundInt32(mm);
    }
    QString Text(const char* name) const
    {
        const OrderedJson& v = required(name);
        if (!v.is_string())
            throw std::runtime_error(quoted(name) + " is not a text");
        return QString::fromStdString(v.get_ref<const std::string&>());
    }
    // An optional number: missing (or null) is false, any number other than 0 true.
    bool Flag(const char* name) const
    {
        const OrderedJson* v = GetJSONValue(FObject, name);
        if (!v || v->is_null())
            return false;
        // JSON true and false are not numbers and are refused here; the flags are expected as 0 or
        // 1, the form WriteJSON gives them.
        if (!v->is_number())
            throw std::runtime_error(quoted(name) + " is not a number");
        return v->get<double>() != 0;
    }

private:
    static std::string quoted(const char* name) { return std::string("Member \"") + name + "\""; }
    const OrderedJson& required(const char* name) const
    {
        const OrderedJson* v = GetJSONValue(FObject, name);
        // A member that is present but null counts as missing.
        if (!v || v->is_null())
            throw std::runtime_error(quoted(name) + " not found");
        return *v;
    }
    const OrderedJson& FObject;
};

// Steps 1 to 4 of both parsers: the document, its "Code", and the array inside the payload.
// Returns the result code; on prpOK `array` points to the array and `payload` to its object.
int openDocument(std::string_view text, const char* wrapper, const char* arrayName, OrderedJson& root,
                 const OrderedJson*& payload, const OrderedJson*& array, QString& lastError)
{
    lastError.clear();
    // Text nested too deeply does not reach the parser and is handled like a failed parse. The
    // last argument of parse makes it return a discarded value instead of throwing, so both cases
    // meet in the test below.
    if (!JsonNestsDeeperThan(text, cMaxDepth))
        root = OrderedJson::parse(text.begin(), text.end(), nullptr, false);
    else
        root = OrderedJson(OrderedJson::value_t::discarded);
    if (root.is_discarded()) {
        lastError = QStringLiteral("No JSON");
        return prpNoJSON;
    }
    // A non-empty code decides the result even when the array is there too, and its text becomes
    // the error.
    const QString code = JSONToString(GetJSONValue(root, "Code"), QString());
    if (!code.isEmpty()) {
        lastError = code;
        return prpCode;
    }
    const OrderedJson* inner = GetJSONValue(root, wrapper);
    // Without the wrapper the root itself is the payload, so both {"data":{"items":[]}} and
    // {"items":[]} are accepted. ToJSON writes the second form, which is how saved files can be
    // read back. Both output pointers lead into root, so the caller must keep root alive while
    // using them.
    payload = inner ? inner : &root;
    array = GetJSONValue(*payload, arrayName);
    if (!array || !array->is_array()) {
        lastError = QStringLiteral("Array object \"%1\" not found in JSON").arg(QLatin1String(arrayName));
        return prpNoArray;
    }
    return prpOK;
}

// A member that cannot be read: the document is the sender's fault, reported by its result code.
int memberFailure(const std::exception& e, QString& lastError)
{
    lastError = QString::fromUtf8(e.what());
    return prpBadMember;
}

double metres(std::int32_t mm) { return mm / 1000.0; }

// The object's members inside braces, as one compact text.
template <class T>
std::string compactObject(const T& object)
{
    // WriteJSON writes members without braces, so the same method can also fill an object that a
    // caller has already opened.
    TyufJsonWriter w(TyufJsonWriter::Layout::Compact);
    w.BeginObject();
    object.WriteJSON(w);
    w.EndObject();
    return w.Take();
}

} // namespace

// ---- events ---------------------------------------------------------------------------------------

TyufPitchRepairEvent& TyufPitchRepairEvents::NewItem(std::int32_t id)
{
    // An ID of 0 asks for the next free number. A given ID raises FLastID if it is higher: after
    // 5, adding 9 makes the next automatic ID 10, while adding 3 leaves it at 6. The lock covers
    // the insertion and not the caller's later use of the returned reference, which must end
    // before the list grows or is replaced.
    std::lock_guard<std::mutex> lock(FLock);
    TyufPitchRepairEvent& e = FItems.emplace_back();
    if (id != 0) {
        e.EventID = id;
        FLastID = std::max(FLastID, id);
    } else {
        e.EventID = ++FLastID;
    }
    return e;
}

TyufPitchRepairEvent TyufPitchRepairEvents::AddItem(const TyufPitchRepairEvent& values)
{
    std::lock_guard<std::mutex> lock(FLock);
    // A full list is reported through the returned copy: its EventID is 0, while an added event
    // comes back with its new number. The ID in the passed values is ignored in both cases.
    if (FItems.size() >= static_cast<std::size_t>(cMaxEvents)) {
        TyufPitchRepairEvent refused = values;
        refused.EventID = 0;
        return refused;
    }
    TyufPitchRepairEvent& e = FItems.emplace_back(values);
    e.EventID = ++FLastID;
    return e;
}

bool TyufPitchRepairEvents::SetFlags(std::int32_t id, bool actualDamage, bool repaired, bool handled)
{
    TyufPitchRepairEvent* e = EventByID(id);
    if (!e)
        return false;
    std::lock_guard<std::mutex> lock(FLock);
    e->ActualDamage = actualDamage;
    e->Repaired = repaired;
    e->Handled = handled;
    return true;
}

TyufPitchRepairEvent* TyufPitchRepairEvents::EventByID(std::int32_t id)
{
    // 0 stands for no event, so an event loaded with that ID is not found here. IDs are not
    // checked for duplicates when loading; the first match wins.
    if (id == 0)
        return nullptr;
    for (TyufPitchRepairEvent& e : FItems)
        if (e.EventID == id)
            return &e;
    return nullptr;
}

int TyufPitchRepairEvents::ParseJSON(std::string_view text)
{
    OrderedJson root;
    const OrderedJson* payload = nullptr;
    const OrderedJson* array = nullptr;
    const int result = openDocument(text, "data", "items", root, payload, array, FLastError);
    if (result != prpOK)
        return result;
    // Checked before any element is read, so an oversized document is refused as a whole and not
    // cut to the limit.
    if (array->size() > static_cast<std::size_t>(cMaxEvents)) {
        FLastError = QStringLiteral("%1 events, the list takes at most %2").arg(array->size()).arg(cMaxEvents);
        return prpTooMany;
    }
    // Filled without the lock, since nothing else can see these locals yet.
    std::vector<TyufPitchRepairEvent> items;
    std::int32_t lastID = 0;
    try {
        for (const OrderedJson& element : *array) {
            if (!element.is_object())
                throw std::runtime_error("An item is not an object");
            const MemberReader m(element);
            TyufPitchRepairEvent e;
            // The members up to the positions are required, and one that is missing or unreadable
            // rejects the whole document. The three flags are optional and default to false.
            e.EventID = m.Integer("eventId");
            e.EventTypeID = m.Integer("eventTypeId");
            e.TimeStampMS = m.Integer("timestampMs");
            e.PartID = m.Integer("partId");
            e.EventName = m.Text("eventName");
            e.PosXmm = m.Millimetres("positionX");
            e.PosYmm = m.Millimetres("positionY");
            e.ActualDamage = m.Flag("actualDamage");
            e.Repaired = m.Flag("repaired");
            e.Handled = m.Flag("handled");
            // Tracks the highest ID in the document: with 3, 7 and 5 the next added event gets 8.
            // Starting from 0 makes it 1 after an empty list.
            lastID = std::max(lastID, e.EventID);
            items.push_back(std::move(e));
        }
    } catch (const std::exception& e) {
        return memberFailure(e, FLastError);
    }
    // The list and its last ID change together under the lock, so AddItem cannot number an event
    // from the old document's count.
    std::lock_guard<std::mutex> lock(FLock);
    FItems = std::move(items);
    FLastID = lastID;
    return prpOK;
}

// There are two ways to fail: a file that cannot be read throws, while one with unusable content
// returns a code other than prpOK.
int TyufPitchRepairEvents::ReadFile() { return ParseJSON(ReadPitchRepairFile(Filename)); }

// Takes no lock, so the caller must keep the list from changing meanwhile; SnapshotJSON does this
// by calling it on a private copy.
void TyufPitchRepairEvents::WriteJSON(TyufJsonWriter& w) const
{
    w.NumberMember("total", Count());
    w.Name("items");
    w.BeginArray();
    for (const TyufPitchRepairEvent& e : FItems) {
        w.BeginObject();
        w.NumberMember("eventId", e.EventID);
        w.NumberMember("eventTypeId", e.EventTypeID);
        w.Member("eventName", e.EventName);
        w.NumberMember("timestampMs", e.TimeStampMS);
        w.NumberMember("partId", e.PartID);
        w.FloatMember("positionX", metres(e.PosXmm));
        w.FloatMember("positionY", metres(e.PosYmm));
        w.NumberMember("actualDamage", e.ActualDamage ? 1 : 0);
        w.NumberMember("repaired", e.Repaired ? 1 : 0);
        w.NumberMember("handled", e.Handled ? 1 : 0);
        w.EndObject();
    }
    w.EndArray();
}

std::string TyufPitchRepairEvents::ToJSON() const { return compactObject(*this); }

std::string TyufPitchRepairEvents::SnapshotJSON() const
{
    TyufPitchRepairEvents copy;
    {
        // The lock is held just for the copy. The slower text building follows without it, so
        // threads changing events wait less.
        std::lock_guard<std::mutex> lock(FLock);
        copy.FItems = FItems;
    }
    return copy.ToJSON();
}

// An empty name means the list's own Filename. The text comes from ToJSON, which takes no lock.
void TyufPitchRepairEvents::WriteFile(const QString& fileName, bool makeBackup) const
{
    WritePitchRepairFile(fileName.isEmpty() ? Filename : fileName, ToJSON(), makeBackup);
}

// ---- heatmap --------------------------------------------------------------------------------------

int TyufPitchRepairHeatmap::ParseJSON(std::string_view text)
{
    OrderedJson root;
    const OrderedJson* payload = nullptr;
    const OrderedJson* array = nullptr;
    const int result = openDocument(text, "heatmap", "blocks", root, payload, array, FLastError);
    if (result != prpOK)
        return result;
    // As with the events, everything is collected in locals, so an error in the last block still
    // leaves the previous heatmap and its sizes untouched.
    std::vector<TyufPitchRepairHeatmapIntensity> blocks;
    std::int32_t sizeX = 0, sizeY = 0, partID = 0;
    try {
        // The sizes and the part stand beside the blocks array in the payload, not in its
        // elements, and all three are required.
        const MemberReader m(*payload);
        sizeX = m.WholeMetres("fieldSizeXM");
        sizeY = m.WholeMetres("fieldSizeYM");
        partID = m.Integer("partId");
        for (const OrderedJson& element : *array) {
            if (!element.is_object())
                throw std::runtime_error("A block is not an object");
            const MemberReader b(element);
            TyufPitchRepairHeatmapIntensity block;
            block.XinMM = b.Millimetres("x");
            block.YinMM = b.Millimetres("y");
            block.Intensity = b.Number("intensity");
            blocks.push_back(block);
        }
    } catch (const std::exception& e) {
        return memberFailure(e, FLastError);
    }
    FHeatmap = std::move(blocks);
    FFieldSizeXmm = sizeX;
    FFieldSizeYmm = sizeY;
    FPartID = partID;
    // Set after a complete document; a later document that fails leaves it true, along with the
    // older data it refers to.
    FDataReceived = true;
    return prpOK;
}

int TyufPitchRepairHeatmap::ReadFile() { return ParseJSON(ReadPitchRepairFile(Filename)); }

void TyufPitchRepairHeatmap::WriteJSON(TyufJsonWriter& w) const
{
    w.NumberMember("gridSize", Count());
    // The division loses nothing for parsed sizes, because WholeMetres accepts whole metres: 105
    // is kept as 105000 and written as 105 again.
    w.NumberMember("fieldSizeXM", FFieldSizeXmm / 1000);
    w.NumberMember("fieldSizeYM", FFieldSizeYmm / 1000);
    w.NumberMember("partId", FPartID);
    w.Name("blocks");
    w.BeginArray();
    for (const TyufPitchRepairHeatmapIntensity& b : FHeatmap) {
        w.BeginObject();
        w.FloatMember("x", metres(b.XinMM));
        w.FloatMember("y", metres(b.YinMM));
        w.FloatMember("intensity", b.Intensity);
        w.EndObject();
    }
    w.EndArray();
}

std::string TyufPitchRepairHeatmap::ToJSON() const { return compactObject(*this); }

void TyufPitchRepairHeatmap::WriteFile(const QString& fileName, bool makeBackup) const
{
    WritePitchRepairFile(fileName.isEmpty() ? Filename : fileName, ToJSON(), makeBackup);
}

// Each block covers a square of one metre starting at its own position, with the far edges left
// out so that neighbours do not overlap: a block at x 2000 holds 2000 to 2999. The first matching
// block wins, and a point outside all blocks gives 0.
double TyufPitchRepairHeatmap::Intensity(std::int32_t xInMM, std::int32_t yInMM) const
{
    for (const TyufPitchRepairHeatmapIntensity& b : FHeatmap) {
        // Widened to 64 bits because the difference of two extreme 32-bit coordinates can overflow
        // 32 bits.
        const std::int64_t dx = std::int64_t{xInMM} - b.XinMM;
        const std::int64_t dy = std::int64_t{yInMM} - b.YinMM;
        if (dx >= 0 && dx < 1000 && dy >= 0 && dy < 1000)
            return b.Intensity;
    }
    return 0;
}

// ---- files ----------------------------------------------------------------------------------------

namespace {

// Removes the oldest backups of the file beyond cPitchRepairBackupsKept ("<name> <yyyymmdd-hhnn>.<ext>";
// the names sort by their time).
void removeOldBackups(const QFileInfo& info)
{
    const QString suffix = info.suffix();
    // The name parts are escaped so that dots and brackets in them match literally, and the
    // anchors keep out files that merely contain the pattern. For "a.b.json" the base is "a.b" and
    // the suffix "json".
    const QRegularExpression backupName(
        QStringLiteral("^%1 \\d{8}-\\d{4}%2$")
            .arg(QRegularExpression::escape(info.completeBaseName()),
                 suffix.isEmpty() ? QString() : QRegularExpression::escape(QLatin1Char('.') + suffix)));
    const QDir folder = info.absoluteDir();
    QStringList backups = folder.entryList(QDir::Files | QDir::NoSymLinks, QDir::Name).filter(backupName);
    backups.sort();
    // The sorted list starts with the oldest. If 10 were kept and 12 found, indexes 0 and 1 would
    // be removed; with 10 or fewer the loop does not run.
    for (qsizetype i = 0; i + cPitchRepairBackupsKept < backups.size(); ++i)
        QFile::remove(folder.filePath(backups[i]));
}

} // namespace

void WritePitchRepairFile(const QString& fileName, const std::string& text, bool makeBackup)
{
    if (makeBackup) {
        const QFileInfo info(fileName);
        if (info.exists()) {
            // The stamp is the time the old content was last changed, not the time of the backup,
            // so the name tells how old the data inside is.
            const QString stamp = info.lastModified().toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmm"));
            const QString suffix = info.suffix();
            // The extra 1 is the dot: "events.json" has 11 characters, less 4 and 1 leaves
            // "events". A name without a suffix is kept whole.
            const QString base = fileName.left(fileName.size() - (suffix.isEmpty() ? 0 : suffix.size() + 1));
            const QString backup = base + QLatin1Char(' ') + stamp + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
            // A backup of that minute already there: the file is replaced.
            if (QFile::rename(fileName, backup))
                removeOldBackups(info);
        }
    }
    writeFileAtomically(fileName, QByteArray::fromStdString(text), IniFile::Access::Keep);
}

std::string ReadPitchRepairFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString()).toStdString());
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got and does not report a failure itself, so without this check
    // a partly read file would pass as complete.
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString()).toStdString());
    // A byte order mark is not part of the JSON text and is cut off. UTF-16 files are recognised
    // by theirs and converted to UTF-8; a file without a mark is passed on byte for byte.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.mid(3).toStdString();
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        const QString text = decoder.decode(bytes.mid(2));
        return text.toStdString();
    }
    return bytes.toStdString();
}

TyufPitchRepairFileWriter::TyufPitchRepairFileWriter(QString fileName, std::function<void(const QString&)> onError)
    : FFileName(std::move(fileName)), FOnError(std::move(onError))
{
}

// The pool task uses this object's queue, lock and file name, so it must have finished before they
// are destroyed.
TyufPitchRepairFileWriter::~TyufPitchRepairFileWriter() { WaitForIdle(); }

void TyufPitchRepairFileWriter::Write(std::string text, bool makeBackup)
{
    Write([text = std::move(text)] { return text; }, makeBackup);
}

// The function runs later on a pool thread, so whatever it captures must stay valid until the job
// is done; WaitForIdle gives that point.
void TyufPitchRepairFileWriter::Write(std::function<std::string()> makeText, bool makeBackup)
{
    std::lock_guard<std::mutex> lock(FLock);
    // Two waiting jobs merge when neither wants a backup. If A is being written and B waits, a new
    // C replaces B. A job with a backup is neither replaced nor used to replace another, so each
    // requested backup is still attempted in its place in the order.
    if (!makeBackup && !FJobs.empty() && !FJobs.back().makeBackup) {
        FJobs.back().makeText = std::move(makeText); // not started yet: only the newer text is written
        return;
    }
    FJobs.push_back({std::move(makeText), makeBackup});
    // A running task picks up the new job itself. Starting a second one could write the same file
    // twice at once or out of order.
    if (!FRunning) {
        FRunning = true;
        startPoolTask(nullptr, [this] { drain(); });
    }
}

void TyufPitchRepairFileWriter::drain()
{
    std::unique_lock<std::mutex> lock(FLock);
    while (!FJobs.empty()) {
        // Removed from the queue before the lock is released, so Write cannot replace the text of
        // a job that has already started.
        Job job = std::move(FJobs.front());
        FJobs.pop_front();
        // Making the text, writing the file and reporting an error run without the lock, so
        // callers of Write do not wait for the disk and the error function may queue another job.
        lock.unlock();
        QString failure;
        try {
            WritePitchRepairFile(FFileName, job.makeText(), job.makeBackup);
        } catch (const std::exception& e) {
            // The failure is reported and the loop moves on to the next job; the failed text is
            // not tried again.
            failure = QString::fromUtf8(e.what());
        }
        if (!failure.isEmpty() && FOnError)
            FOnError(failure);
        lock.lock();
    }
    // Cleared under the same lock as the empty test, so a job added at this moment is either seen
    // by the loop or finds FRunning false and starts a new task.
    FRunning = false;
    // Notified with the lock still held, so a waiting destructor cannot go on to destroy the
    // condition variable during this call.
    FIdle.notify_all();
}

// Also waits for jobs queued during the wait. It must not be called from a job's text function or
// from the error function, because FRunning stays true until they return.
void TyufPitchRepairFileWriter::WaitForIdle()
{
    std::unique_lock<std::mutex> lock(FLock);
    FIdle.wait(lock, [this] { return !FRunning; });
}

} // namespace yuf
