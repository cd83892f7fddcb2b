/*
 * Translates between the tracking server's byte streams and the program's fields, antennas and
 * position reports. No state is kept between calls: each function works on the bytes or text it is
 * given and changes at most the list passed in. Daemon bytes are first measured, then decoded to a
 * text, which the Parse and Apply functions read; commands go the other way through the frame
 * builder. Data and RAW lines are cut at their LF and split into words whose positions are fixed.
 * Unreadable numbers mostly read as 0, while a value too large to round can raise.
 */
#include "measurement/zxy/ZXYProtocol.h"

#include "measurement/antennas/AntennaList.h"
#include "shared/stream/StreamStrings.h"
#include "shared/types/MathSupport.h"
#include "shared/util/NumberText.h"
#include "shared/util/Utils.h"

#include <QList>
#include <QUrl>

#include <cstring>

namespace yuf {

namespace {

QList<QStringView> splitAt(QStringView text, char16_t separator)
{
    // Empty parts are kept because words are found by position. Two blanks in a row therefore
    // shift the words: "R  6 1" gives "R", "", "6", "1" and no longer passes as a position line.
    return text.split(separator, Qt::KeepEmptyParts);
}

// The text without its line end (CR, LF).
QStringView withoutLineEnd(QStringView line)
{
    // The last word would otherwise carry the CR and LF into its comparison or number conversion.
    while (!line.isEmpty() && (line.back() == u'\n' || line.back() == u'\r'))
        line.chop(1);
    return line;
}

double numberOrZero(QStringView word)
{
    return TextToFloat(word).value_or(0.0);
}

std::int32_t intOr(QStringView word, std::int32_t fallback)
{
    return TextToInt32(word).value_or(fallback);
}

// Hex digits (at most 8) as a number; 0 when the text is empty or not all hex digits.
std::uint32_t hexOf(QStringView text)
{
    // A ninth digit would push the first one out of the 32 bits, so longer texts are refused as a
    // whole.
    if (text.isEmpty() || text.size() > 8)
        return 0;
    std::uint32_t value = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        std::uint32_t digit = 0;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else
            return 0;
        // Each digit moves the earlier ones up by four bits: "1F" gives 1, then 1 * 16 + 15 = 31.
        value = value << 4 | digit;
    }
    return value;
}

// Characters first..last (counted from 1) of the package, shorter or empty beyond its end.
QStringView chars(QStringView package, qsizetype first, qsizetype last)
{
    if (first > package.size())
        return {};
    // A range that runs past the end is cut: characters 3..8 of "4012" are "12". hexOf then reads
    // fewer digits, so a truncated value comes out smaller instead of failing.
    return package.mid(first - 1, last - first + 1);
}

QString urlDecode(QStringView word)
{
    QByteArray bytes = word.toUtf8();
    // The plus signs are replaced before the percent sequences are decoded, so that an encoded
    // plus survives: "A%2BB+1" becomes "A+B 1".
    bytes.replace('+', ' ');
    return QUrl::fromPercentEncoding(bytes);
}

QString generalNumber(double value)
{
    // Up to 15 significant digits without trailing zeros and with a point in every locale: 105.0
    // is sent as "105", 67.5 as "67.5".
    return QString::number(value, 'g', 15);
}

} // namespace

// ---- daemon frames ----------------------------------------------------------------------------

ByteBuffer BuildZXYDaemonFrame(std::int32_t processId, const QString& text)
{
    // The header counts encoded bytes, so the text is converted before its length is written.
    // "list fields" for process 1 gives the header 11, 0, 1, 0 and a frame of 16 + 11 = 27 bytes.
    const QByteArray bytes = toCP1252(text);
    BinaryWriter w;
    w.i32(static_cast<std::int32_t>(bytes.size()));
    w.i32(0);
    w.i32(processId);
    w.i32(0);
    w.bytes(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return w.take();
}

std::int32_t ZXYDaemonFrameLength(const std::uint8_t* data, std::int32_t size, std::int32_t maxText)
{
    if (size < 4)
        return 0;
    BinaryReader r(data, 4);
    const std::int32_t n = r.i32();
    // Checked before the header size is added, so that with the default limit the sum cannot
    // overflow. It also needs only the first four bytes, so a broken header is noticed before its
    // text arrives.
    if (n < 0 || n > maxText)
        return -1;
    const std::int32_t length = n + cZXYDaemonHeaderSize;
    // With n = 11 a buffer of 20 bytes is still incomplete (0). One of 40 bytes returns 27, and
    // the other 13 belong to the next frame.
    return size >= length ? length : 0;
}

RyufZXYDaemonMessage DecodeZXYDaemonFrame(const std::uint8_t* frame, std::int32_t size)
{
    BinaryReader r(frame, static_cast<std::size_t>(size));
    const std::int32_t n = r.i32();
    // Skips the reserved number and the addressed process; the fourth number is the sender.
    r.skip(8);
    RyufZXYDaemonMessage m;
    m.ProcessID = r.i32();
    // A negative length counts as 0, because the unsigned cast would turn it into a huge count.
    const std::size_t count = r.checkCount(static_cast<std::uint64_t>(std::max(n, 0)), 1, "daemon text");
    const auto text = r.take(count);
    m.Text = fromCP1252(reinterpret_cast<const char*>(text.data()), text.size());
    return m;
}

// ---- daemon answers ---------------------------------------------------------------------------

std::optional<std::int32_t> ZXYBeaconChannel(QStringView statusText)
{
    const QList<QStringView> words = splitAt(statusText, u' ');
    if (words.size() < 5)
        return std::nullopt;
    // An unreadable channel is reported as 0, unlike a text that is too short, which gives no
    // value and lets the caller keep its old channel.
    return intOr(words[4], 0);
}

void ParseZXYFieldList(QStringView answer, TyufZXYFieldList& fields)
{
    // Cleared before the checks, so that a refused answer does not leave the fields of an earlier
    // one.
    fields.clear();
    const QList<QStringView> items = splitAt(answer, u';');
    if (items.size() <= 2 || items[0] != u"list fields" || items[1] != u"1")
        return;
    for (qsizetype i = 2; i < items.size(); ++i) {
        const QList<QStringView> w = splitAt(items[i], u' ');
        // Also passes over the empty item that a trailing ";" produces.
        if (w.size() < 7)
            continue;
        const std::int32_t id = intOr(w[0], 0);
        if (id == 0)
            continue;
        TyufZXYField f;
        f.ID = id;
        f.Width = numberOrZero(w[1]);
        f.Length = numberOrZero(w[2]);
        f.Longitude = numberOrZero(w[3]);
        f.Latitude = numberOrZero(w[4]);
        f.Rotation = numberOrZero(w[5]);
        f.FieldName = urlDecode(w[6]);
        // The eighth word is optional; a field sent with seven words counts as not selected.
        f.Selected = w.size() >= 8 && w[7] == u"1";
        fields.push_back(std::move(f));
    }
}

std::optional<QString> ParseZXYVersion(QStringView answer)
{
    const QList<QStringView> items = splitAt(answer, u';');
    if (items.size() < 3)
        return std::nullopt;
    return items[1] == u"1" ? items[2].toString() : QStringLiteral("Unknown");
}

bool ApplyZXYRename(QStringView answer, TyufZXYFieldList& fields)
{
    const QList<QStringView> items = splitAt(answer, u',');
    if (items.size() < 3 || items[2] != u"1")
        return false;
    // The second item is laid out like a field of the list answer, with the ID first and the
    // encoded name seventh. Only the name is taken over; the geometry stays as it was.
    const QList<QStringView> w = splitAt(items[1], u' ');
    if (w.size() < 7)
        return false;
    const std::int32_t id = intOr(w[0], 0);
    for (TyufZXYField& f : fields) {
        if (f.ID == id) {
            f.FieldName = urlDecode(w[6]);
            break;
        }
    }
    return true;
}

bool ApplyZXYSelection(QStringView answer, TyufZXYFieldList& fields)
{
    const QList<QStringView> items = splitAt(answer, u',');
    if (items.size() < 3 || items[2] != u"1")
        return false;
    const std::int32_t id = intOr(items[1], 0);
    // Runs through the whole list, because selecting one field deselects the others. With an
    // unknown ID no field stays selected.
    for (TyufZXYField& f : fields)
        f.Selected = f.ID == id;
    return true;
}

bool ApplyZXYTagList(QStringView answer, TyufAntennaList& list, IyufMeasurementControl* control)
{
    const QList<QStringView> items = splitAt(answer, u';');
    if (items.size() < 2 || items[0] != u"tag data" || items[1] != u"1")
        return false;
    for (qsizetype i = 2; i < items.size(); ++i) {
        const QList<QStringView> w = splitAt(items[i], u' ');
        if (w.size() < 2)
            continue;
        // Read with 64 bits and range-checked before the cast: 65537 would otherwise shrink to 16
        // bits and hit antenna 1.
        const std::int64_t id = TextToInt64(w[0]).value_or(0);
        if (id < 0 || id > TyufAntennaList::cMaxAntennaID)
            continue;
        const auto antennaId = static_cast<std::uint16_t>(id);
        TyufAntennaData* antenna = list.ItemByAntennaID(antennaId);
        if (!antenna)
            antenna = list.AddAntenna(control, antennaId, 1, 0);
        if (antenna)
            antenna->SetMacAddress(w[1].toString());
    }
    return true;
}

QString ZXYEditFieldCommand(const TyufZXYField& field, const QString& newName)
{
    // Width comes before length and longitude before latitude, as in the list answer. The last six
    // values go in with a single arg call, so that a sequence such as "%20" in the encoded name is
    // not taken for a placeholder.
    return QStringLiteral("admin edit field %1 %2 %3 %4 %5 %6 %7")
        .arg(field.ID)
        .arg(generalNumber(field.Width), generalNumber(field.Length), generalNumber(field.Longitude),
             generalNumber(field.Latitude), generalNumber(field.Rotation),
             QString::fromLatin1(QUrl::toPercentEncoding(newName)));
}

bool ZXYSessionAnswerOk(const QStringList& items)
{
    return items.size() >= 4 && items[2] != QLatin1String("0");
}

// ---- data and RAW lines -----------------------------------------------------------------------

std::int32_t ZXYLineLength(const std::uint8_t* data, std::int32_t size)
{
    if (size <= 0)
        return 0;
    const void* lf = std::memchr(data, '\n', static_cast<std::size_t>(size));
    // One more than the index of the LF, so that the line end is consumed with its line: "R 6"
    // plus LF returns 4.
    return lf ? static_cast<std::int32_t>(static_cast<const std::uint8_t*>(lf) - data) + 1 : 0;
}

std::int64_t ZXYUnixTimeOffset(const QDate& today)
{
    return today.startOfDay(Qt::LocalTime).toSecsSinceEpoch();
}

std::int32_t ZXYTimeOfDayMS(QStringView unixSeconds, std::int64_t offset)
{
    // The offset is subtracted before rounding, since full Unix times in milliseconds do not fit
    // 32 bits. With offset 1000 the text "1001.5" gives 1500. The result is not wrapped at
    // midnight: 25 hours after the offset it is 90000000.
    return RoundInt32((numberOrZero(unixSeconds) - static_cast<double>(offset)) * 1000);
}

std::optional<RyufPositionRec> ParseZXYDataLine(QStringView line, std::int64_t offset)
{
    const QList<QStringView> w = splitAt(withoutLineEnd(line), u' ');
    if (w.size() < 8 || w[0] != u"R" || w[1] != u"6" || w[2] != u"1")
        return std::nullopt;
    RyufPositionRec r;
    r.TimeStampInMS = ZXYTimeOfDayMS(w[3], offset);
    // Keeps the low 14 bits, so 16385 becomes tag 1 and 16384 becomes 0, which is dropped below.
    r.AntennaID = static_cast<std::uint16_t>(TextToInt64(w[4]).value_or(0) & 0x3FFF);
    r.DataState = ldsOK;
    if (r.AntennaID == 0)
        return std::nullopt;
    r.XinMM = RoundInt32(numberOrZero(w[5]) * 1000);
    r.YinMM = RoundInt32(numberOrZero(w[6]) * 1000);
    r.ZinMM = RoundInt32(numberOrZero(w[7]) * 1000);
    // Speed, distance, heart rate and acceleration are read together or not at all; a shorter line
    // still gives a position.
    if (w.size() >= 16) {
        r.SpeedInMMS = static_cast<std::uint16_t>(Round(numberOrZero(w[11]) * 1000));
        r.DistanceInMM = RoundInt32(numberOrZero(w[12]) * 1000);
        r.Heartbeat = static_cast<std::uint16_t>(Round(numberOrZero(w[13])));
        r.Telemetry.Type_ = 0xFC;
        r.Telemetry.Data = r.Heartbeat;
        r.Telemetry.CRC = 0;
        r.AccelInMMss = static_cast<std::int16_t>(Round(numberOrZero(w[15]) * 1000));
    }
    // Tested after rounding to millimetres, so 0.0004 m counts as zero, as do three unreadable
    // words. The report is still returned, but marked invalid.
    if (r.XinMM == 0 && r.YinMM == 0 && r.ZinMM == 0) {
        r.DataState = ldsAllZeroCoords;
        r.Valid = false;
    } else {
        r.Valid = true;
    }
    return r;
}

bool ApplyZXYRAWLine(QStringView line, std::int64_t offset, TyufAntennaList& list)
{
    const QList<QStringView> w = splitAt(withoutLineEnd(line), u' ');
    if (w.size() < 20 || w[0] != u"R" || w[1] != u"1" || w[2] != u"1" || w[3].isEmpty())
        return false;
    TyufAntennaData* antenna = list.ItemByMacAddress(w[3].toString());
    if (!antenna)
        return false;
    // The time is converted before the first setter runs, so a time out of range raises with the
    // antenna unchanged.
    antenna->SetRAWTimestamp(ZXYTimeOfDayMS(w[7], offset));
    antenna->SetPositionValidity(static_cast<TyufPositionValidity>(static_cast<std::uint8_t>(intOr(w[17], 1))));
    antenna->SetSatellitesUsed(intOr(w[9], 0));
    antenna->SetSolutionType(static_cast<TyufSolutionType>(static_cast<std::uint8_t>(intOr(w[13], 0))));

    // The tag's package starts after 24 hex characters and is at most 56 long. The minimum keeps
    // the start inside a shorter word, which then gives an empty package.
    const QStringView package = w[19].mid(std::min<qsizetype>(24, w[19].size()), 56);
    // Without this marker the package is not read, but the values set above stay, so the line
    // still counts as applied.
    if (chars(package, 1, 2) != u"40")
        return true;
    antenna->SetTagState(static_cast<TyufTagState>(static_cast<std::uint8_t>(hexOf(chars(package, 3, 4)))));
    const std::uint32_t infoType = hexOf(chars(package, 7, 8));
    const QStringView info = chars(package, 9, 16);
    switch (infoType) {
    case zxyInfoTypeBatteryStatus: {
        // The voltage is the 13 bits from bit 11 upwards: info "00780000" shifted right by 11
        // gives 3840 mV.
        const auto millivolts = static_cast<std::int32_t>((hexOf(info) >> 11) & 0x1FFF);
        antenna->SetBatteryPercentage(RoundInt32(BatteryVoltageToPercentage(millivolts)));
        // The limits themselves belong to the lower state: 3601 gives 3, 3600 gives 2, 3300 gives
        // 1, and 1 or 0 gives 0.
        antenna->SetBatteryState(millivolts > 3600 ? 3 : millivolts > 3300 ? 2 : millivolts > 1 ? 1 : 0);
        break;
    }
    case zxyInfoTypePCB_SW_Version:
        antenna->SetTagVersion(info.toString());
        break;
    case zxyInfoTypeMilliSecondsSinceBeaconPacket:
        antenna->SetTimeSinceBeaconPacket(static_cast<std::int32_t>(hexOf(info)));
        break;
    default:
        break;
    }
    // The cast to 16 signed bits restores the sign: "FFF0" is 65520 and becomes -16. Accelerations
    // and belt state are read for every info type.
    antenna->SetAccelerationX(static_cast<std::int16_t>(hexOf(chars(package, 17, 20))));
    antenna->SetAccelerationY(static_cast<std::int16_t>(hexOf(chars(package, 21, 24))));
    antenna->SetAccelerationZ(static_cast<std::int16_t>(hexOf(chars(package, 25, 28))));
    antenna->SetHeartbeltState(static_cast<TyufTagHeartBeltStatus>(static_cast<std::uint8_t>(hexOf(chars(package, 53, 54)))));
    return true;
}

} // namespace yuf
