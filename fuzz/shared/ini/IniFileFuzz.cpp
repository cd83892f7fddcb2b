// Ini documents of any bytes: reading never fails, the written text reads back as the same
// document, and a written value reads back as written.
#include "shared/ini/IniFile.h"
#include "shared/config/FieldSettings.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    yuf::IniFile a;
    try {
        a.setText(bytes);
    } catch (const yuf::EIniError&) { // beyond the size or line limit: refused as a whole
        return 0;
    }
    const QByteArray text = a.text();
    yuf::IniFile b;
    b.setText(text);
    if (b.text() != text)
        std::abort();
    for (const QString& s : a.sections()) {
        const auto values = a.readSectionValues(s);
        for (const auto& [key, value] : values)
            (void)a.readString(s, key);
        if (!values.isEmpty() && a.readString(s, values.front().first) != values.front().second)
            std::abort();
        (void)a.readInteger(s, "x", 0);
        (void)a.readFloat(s, "x", 0);
    }
    const QString value = QString::fromUtf8(bytes.left(64)).trimmed().replace('\n', ' ').replace('\r', ' ');
    a.writeString("Fuzz Section", "Fuzz Key", value);
    if (a.readString("fuzz section", "FUZZ KEY") != value.trimmed())
        std::abort();

    // The power-switch list of a pitch reads any text and writes a text that reads back the same.
    yuf::TyufFieldSettings f;
    f.SetEnabledPowerControls(QString::fromUtf8(bytes));
    yuf::TyufFieldSettings g;
    g.SetEnabledPowerControls(f.GetEnabledPowerControls());
    if (g.PowerControlEntries() != f.PowerControlEntries() && !f.PowerControlEntries().join(";").trimmed().isEmpty())
        std::abort();
    return 0;
}
