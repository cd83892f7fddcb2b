#pragma once
// Interface texts through gettext catalogues: the program's domain "yufServer", the language from
// the command line or the configuration. Without a catalogue for the language a text stays as
// written.
//
//   SetupTranslation(QStringLiteral("de"), programFolder + "../share/locale");
//   label->setText(tx("Measurement selection not activated"));

#include <QString>

namespace yuf {

inline constexpr char cTextDomain[] = "yufServer";

// Chooses the language ("en", "de", "nl", "ru"; empty keeps the environment's) and the folder of
// the catalogues (<folder>/<language>/LC_MESSAGES/yufServer.mo). Call once at start.
void SetupTranslation(const QString& language, const QString& localeFolder);
// The translation of a text of the program's domain.
QString tx(const char* text);

} // namespace yuf
