/*
 * Converts between Qt text and two stream forms, UTF-16LE units and single CP1252 bytes, and moves
 * GUIDs field by field. When a string is read, the top bit of its length word picks the form: set
 * means UTF-16, clear hands the same word on as a byte count to the reader that takes a length,
 * which decodes through the CP1252 table. That table is built through iconv on first use and
 * serves both directions. String lengths are checked against the bytes remaining before anything
 * is taken.
 */
#include "shared/stream/StreamStrings.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <stdexcept>
#include <unordered_map>

namespace yuf {

namespace {

struct CP1252Table {
    std::array<char16_t, 256> toUnicode{};
    std::unordered_map<char16_t, std::uint8_t> fromUnicode;

    CP1252Table()
    {
        iconv_t cd = iconv_open("UTF-16LE", "CP1252");
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv cannot convert from CP1252");
        for (int b = 0; b < 256; ++b) {
            char in = static_cast<char>(b);
            unsigned char out[4] = {};
            char* inp = &in;
            char* outp = reinterpret_cast<char*>(out);
            std::size_t inLeft = 1, outLeft = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr); // reset the state
            const std::size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
            char16_t u = static_cast<char16_t>(b); // undefined bytes keep their code point
            // Accepts only a conversion that used up the byte and gave exactly one two-byte unit,
            // low byte first: 0x80 yields AC 20, so 0x20AC.
            if (rc != static_cast<std::size_t>(-1) && inLeft == 0 && sizeof out - outLeft == 2)
                u = static_cast<char16_t>(out[0] | (out[1] << 8));
            toUnicode[static_cast<std::size_t>(b)] = u;
        }
        iconv_close(cd);
        // Counting down makes the lowest byte win if two bytes share a code point, because later
        // assignments overwrite earlier ones.
        for (int b = 255; b >= 0; --b)
            fromUnicode[toUnicode[static_cast<std::size_t>(b)]] = static_cast<std::uint8_t>(b);
    }
};

const CP1252Table& cp1252()
{
    // Initialised once even with several threads calling; if the constructor throws, the next call
    // tries again.
    static const CP1252Table table;
    return table;
}

} // namespace

QString fromCP1252(const char* data, std::size_t size)
{
    const auto& t = cp1252().toUnicode;
    QString s(static_cast<qsizetype>(size), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(s.data());
    // The unsigned cast keeps bytes from 0x80 up from becoming negative indexes where char is
    // signed.
    for (std::size_t i = 0; i < size; ++i)
        out[i] = t[static_cast<unsigned char>(data[i])];
    return s;
}

QByteArray toCP1252(const QString& text)
{
    const auto& m = cp1252().fromUnicode;
    QByteArray out(text.size(), Qt::Uninitialized);
    const char16_t* in = reinterpret_cast<const char16_t*>(text.utf16());
    for (qsizetype i = 0; i < text.size(); ++i) {
        auto it = m.find(in[i]);
        out[i] = it != m.end() ? static_cast<char>(it->second) : '?';
    }
    return out;
}

void writeStringToStream(BinaryWriter& w, const QString& text, bool withLengthPrefix)
{
    // Bit 31 of the length word is the form flag, which leaves 31 bits for the count.
    if (text.size() > 0x7FFFFFFF)
        throw EStreamError("Stream Error: text too long for a stream string");
    if (withLengthPrefix)
        w.u32(static_cast<std::uint32_t>(text.size()) | 0x80000000U);
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    for (qsizetype i = 0; i < text.size(); ++i)
        w.u16(static_cast<std::uint16_t>(p[i]));
}

QString readStringFromStream(BinaryReader& r)
{
    const std::uint32_t word = r.u32();
    if (word & 0x80000000U) {
        const std::size_t n = word & 0x7FFFFFFFU;
        // Each unit takes two bytes, so a count of 5 needs 10 remaining. Checking before the
        // string is allocated keeps a corrupt count from reserving gigabytes.
        if (2 * n > r.remaining())
            throw EStreamError(cStringOverrunError);
        const auto bytes = r.take(2 * n);
        QString s(static_cast<qsizetype>(n), Qt::Uninitialized);
        char16_t* out = reinterpret_cast<char16_t*>(s.data());
        for (std::size_t i = 0; i < n; ++i)
            out[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        return s;
    }
    // Bit 31 is clear here, so the cast cannot give a negative length.
    return readStringFromStream(r, static_cast<std::int32_t>(word));
}

QString readStringFromStream(BinaryReader& r, std::int32_t length)
{
    if (length <= 0) {
        if (length < 0)
            throw EStreamError(cStringOverrunError);
        return QString();
    }
    if (static_cast<std::size_t>(length) > r.remaining())
        throw EStreamError(cStringOverrunError);
    const auto bytes = r.take(static_cast<std::size_t>(length));
    return fromCP1252(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void writeAnsiStringToStream(BinaryWriter& w, const QString& text, bool withLengthPrefix)
{
    const QByteArray bytes = toCP1252(text);
    if (bytes.size() > 0x7FFFFFFF)
        throw EStreamError("Stream Error: text too long for a stream string");
    if (withLengthPrefix)
        w.i32(static_cast<std::int32_t>(bytes.size()));
    w.bytes(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void writeGUIDToStream(BinaryWriter& w, const QUuid& guid)
{
    w.u32(guid.data1);
    w.u16(guid.data2);
    w.u16(guid.data3);
    w.bytes(guid.data4, sizeof guid.data4);
}

QUuid readGUIDFromStream(BinaryReader& r)
{
    // Asks for all 16 bytes (4 + 2 + 2 + 8) before the first field is read.
    r.need(16, "GUID");
    QUuid g;
    g.data1 = r.u32();
    g.data2 = r.u16();
    g.data3 = r.u16();
    r.bytes(g.data4, sizeof g.data4);
    return g;
}

} // namespace yuf
