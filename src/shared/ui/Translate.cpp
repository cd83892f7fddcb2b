/*
 * Binds the text domain to its catalogue folder and returns translations as UTF-8, the encoding tx
 * decodes.
 */
#include "shared/ui/Translate.h"

#include <QByteArray>
#include <QFile>

#include <clocale>
#include <cstdlib>
#include <libintl.h>

namespace yuf {

void SetupTranslation(const QString& language, const QString& localeFolder)
{
    if (!language.isEmpty())
        qputenv("LANGUAGE", language.toLower().toUtf8());
    // gettext ignores LANGUAGE while the message locale is "C", so the environment must name
    // another.
    std::setlocale(LC_MESSAGES, "");
    bindtextdomain(cTextDomain, QFile::encodeName(localeFolder).constData());
    bind_textdomain_codeset(cTextDomain, "UTF-8");
}

QString tx(const char* text)
{
    return QString::fromUtf8(dgettext(cTextDomain, text));
}

} // namespace yuf
