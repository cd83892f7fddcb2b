#pragma once
// The pitch-repair record of the web interface: a list of damaged spots of the playing surface
// (position, session part, repair state) and a heatmap of the surface's wear in 1 m x 1 m blocks.
// Each lives in memory, is exchanged with the browser as JSON and kept in one JSON file
// ("pitch_repair_events.json", "pitch_repair_heatmap.json" in the data folder "Kelvaro").
//
// JSON of the event list (compact, members in this order; positions in metres, flags 0/1):
//   {"total":1,"items":[{"eventId":1,"eventTypeId":0,"eventName":"Manual","timestampMs":0,
//     "partId":0,"positionX":12.345,"positionY":-3,"actualDamage":1,"repaired":0,"handled":0}]}
// JSON of the heatmap (field size in whole metres, block corners in metres):
//   {"gridSize":1,"fieldSizeXM":105,"fieldSizeYM":68,"partId":2,"blocks":[{"x":1,"y":1,"intensity":0.5}]}
//
// Parsing replaces the content only when the whole document was read; a document that fails
// keeps what was there. The event list takes at most cMaxEvents events.
//
// Threads: the objects are changed and read on the main thread. The files are written through
// TyufPitchRepairFileWriter on a pool thread; the event list's text for its file is made there
// (SnapshotJSON), from a copy taken under the list's lock, which every change of the list takes,
// so a change costs the main thread no serialisation of the whole list.

#include "outputs/web/JsonWriter.h"

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace yuf {

// Results of ParseJSON.
enum TyufPitchRepairParseResult : int {
    prpOK = 0,
    prpNoJSON = 1,    // the text is no JSON ("No JSON")
    prpCode = 2,      // the document carries a "Code" (the error text of its sender)
    prpNoArray = 3,   // the array of events or blocks is missing
    prpBadMember = 4, // a required member is missing or of the wrong kind
    prpTooMany = 5,   // the document holds more events than the list may take
};

struct TyufPitchRepairEvent {
    std::int32_t EventID = 0; // unique in the list; 0 is none
    std::int32_t TimeStampMS = 0;
    std::int32_t PartID = 0;
    std::int32_t PosXmm = 0;
    std::int32_t PosYmm = 0;
    QString EventName;
    std::int32_t EventTypeID = 0;
    bool Repaired = false;
    bool ActualDamage = false;
    bool Handled = false;
};

class TyufPitchRepairEvents {
public:
    // The most events the list takes: one answer or write never has more to go through.
    static constexpr int cMaxEvents = 5000;

    // Appends an empty event. With an id other than 0 it takes that id (LastID becomes the larger
    // of both); with 0 it takes LastID + 1.
    TyufPitchRepairEvent& NewItem(std::int32_t id);
    // Appends a copy of the event with the id LastID + 1 and returns it; nothing is appended (and
    // an event with id 0 returned) while the list holds cMaxEvents events.
    TyufPitchRepairEvent AddItem(const TyufPitchRepairEvent& values);
    // The first event with the id; none for 0 or an id no event has. Changes through the pointer
    // go past the lock: on the main thread use SetFlags.
    TyufPitchRepairEvent* EventByID(std::int32_t id);
    // Sets the three flags of the first event with the id; false when there is none.
    bool SetFlags(std::int32_t id, bool actualDamage, bool repaired, bool handled);

    // Replaces the list from a document ({"items": [...]}, or {"data": {"items": [...]}}) and
    // returns a TyufPitchRepairParseResult; LastError says why it failed (empty after success).
    int ParseJSON(std::string_view text);
    // Reads the file Filename into the list (ParseJSON's result). Raises when the file cannot be read.
    int ReadFile();
    // The members "total" and "items" into the object the caller has opened.
    void WriteJSON(TyufJsonWriter& w) const;
    // The whole object as compact text.
    std::string ToJSON() const;
    // The same from a copy of the list taken under its lock: for any thread, while the main
    // thread changes the list.
    std::string SnapshotJSON() const;
    // Writes ToJSON to the file (Filename when empty) at once; see WritePitchRepairFile.
    void WriteFile(const QString& fileName, bool makeBackup) const;

    int Count() const { return static_cast<int>(FItems.size()); }
    const TyufPitchRepairEvent& Item(int index) const { return FItems.at(static_cast<std::size_t>(index)); }
    std::int32_t LastID() const { return FLastID; }
    const QString& LastError() const { return FLastError; }
    QString Filename;

private:
    // Held by every change of the items or LastID, and by SnapshotJSON.
    mutable std::mutex FLock;
    std::vector<TyufPitchRepairEvent> FItems;
    std::int32_t FLastID = 0;
    QString FLastError;
};

struct TyufPitchRepairHeatmapIntensity {
    std::int32_t XinMM = 0; // lower-left corner of the 1 m block
    std::int32_t YinMM = 0;
    double Intensity = 0;
};

class TyufPitchRepairHeatmap {
public:
    // As for the events: {"blocks": [...], ...} or {"heatmap": {"blocks": [...], ...}}. Success
    // sets DataReceived.
    int ParseJSON(std::string_view text);
    int ReadFile();
    // The members "gridSize" to "blocks" into the object the caller has opened.
    void WriteJSON(TyufJsonWriter& w) const;
    std::string ToJSON() const;
    void WriteFile(const QString& fileName, bool makeBackup) const;
    // The intensity of the first block holding the point (X within [XinMM, XinMM + 1000)); 0 when
    // no block holds it.
    double Intensity(std::int32_t xInMM, std::int32_t yInMM) const;

    int Count() const { return static_cast<int>(FHeatmap.size()); }
    const TyufPitchRepairHeatmapIntensity& Block(int index) const { return FHeatmap.at(static_cast<std::size_t>(index)); }
    std::int32_t FieldSizeXmm() const { return FFieldSizeXmm; }
    std::int32_t FieldSizeYmm() const { return FFieldSizeYmm; }
    void SetFieldSize(std::int32_t xInMM, std::int32_t yInMM)
    {
        FFieldSizeXmm = xInMM;
        FFieldSizeYmm = yInMM;
    }
    std::int32_t PartID() const { return FPartID; }
    bool DataReceived() const { return FDataReceived; }
    const QString& LastError() const { return FLastError; }
    QString Filename;

private:
    std::int32_t FFieldSizeXmm = 105000;
    std::int32_t FFieldSizeYmm = 68000;
    std::int32_t FPartID = 0;
    std::vector<TyufPitchRepairHeatmapIntensity> FHeatmap;
    bool FDataReceived = false;
    QString FLastError;
};

// Backups of one file kept in its folder: the oldest beyond these go.
inline constexpr int cPitchRepairBackupsKept = 100;

// Writes the text as the file's whole content (UTF-8, replaced atomically). With makeBackup an
// existing file is first renamed in its folder to "<name> <yyyymmdd-hhnn>.<ext>" after its last
// change (local time); when that name is taken the file is simply replaced. Raises when the file
// cannot be written.
void WritePitchRepairFile(const QString& fileName, const std::string& text, bool makeBackup);

// The file's text: UTF-8, or the encoding its byte-order mark names. Raises when it cannot be read.
std::string ReadPitchRepairFile(const QString& fileName);

// Writes one file on pool threads, one write at a time and in the order asked for. A write that
// waits is replaced by a later one without backup, as only the newest text matters then. The
// text is given, or made by a function on the pool thread when the write begins (so a burst of
// changes costs one text per write, not one per change). A failing write is reported through
// onError (on the pool thread). The destructor waits for the writes asked for.
class TyufPitchRepairFileWriter {
public:
    TyufPitchRepairFileWriter(QString fileName, std::function<void(const QString&)> onError);
    ~TyufPitchRepairFileWriter();
    TyufPitchRepairFileWriter(const TyufPitchRepairFileWriter&) = delete;
    TyufPitchRepairFileWriter& operator=(const TyufPitchRepairFileWriter&) = delete;

    void Write(std::string text, bool makeBackup);
    void Write(std::function<std::string()> makeText, bool makeBackup);
    // Blocks until every write asked for has finished.
    void WaitForIdle();
    const QString& FileName() const { return FFileName; }

private:
    struct Job {
        std::function<std::string()> makeText;
        bool makeBackup;
    };
    void drain();

    const QString FFileName;
    const std::function<void(const QString&)> FOnError;
    std::mutex FLock;
    std::condition_variable FIdle;
    std::deque<Job> FJobs;
    bool FRunning = false;
};

} // namespace yuf
