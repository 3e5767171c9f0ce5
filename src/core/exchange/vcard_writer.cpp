/*
 * Writes a person as one vCard 4.0 card, using two helpers. card emits the properties in a fixed
 * order, each through addLine, which folds the UTF-8 bytes. pictureMediaType names the embedded
 * photo's type from its leading bytes, and birthdayDate turns a free-form birthday into a vCard
 * date. Optional properties are written only when their value is not blank after trimming, while
 * BEGIN, VERSION, UID, FN, N, REV and END always appear.
 */
#include "vcard_writer.h"

#include "exchange/export_text.h"
#include "exchange/ical_writer.h"
#include "exchange/markdown_writer.h"
#include "records/person.h"

#include <QDate>
#include <QLocale>

namespace vcard {

namespace {

// Folding works on the UTF-8 bytes, so each text line is built as a QString and converted here.
void addLine(QByteArray &out, const QString &line)
{
    out += exporttext::foldLine(line.toUtf8());
}

// A URI value: escaping is for text, but line breaks cannot stand in a
// content line at all.
QString uriValue(QString uri)
{
    uri.remove(QLatin1Char('\r'));
    uri.remove(QLatin1Char('\n'));
    return uri.trimmed();
}

} // namespace

// Each test compares the format's fixed signature at the start of the bytes. WebP is a RIFF
// container, so its mark sits at bytes 8 to 11, after the size field.
QString pictureMediaType(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("image/png");
    if (bytes.startsWith("\xff\xd8\xff"))
        return QStringLiteral("image/jpeg");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QStringLiteral("image/gif");
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QStringLiteral("image/webp");
    if (bytes.startsWith("BM"))
        return QStringLiteral("image/bmp");
    return QStringLiteral("application/octet-stream");
}

// Tries the strict "YYYY-MM-DD" form by hand first, then the full-date formats in the C locale so
// that English month names read on any system, then day-and-month forms. The first valid date
// wins.
QString birthdayDate(const QString &typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    // The common form, read without a parser: the first format below would
    // read these digits as the same day.
    if (text.size() == 10 && text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-')) {
        int digits[8];
        int n = 0;
        // Gathers the eight digits and passes over the two dashes. A non-digit stops the loop with
        // fewer than eight, and the parsers below get the text instead.
        for (qsizetype i = 0; i < 10 && n < 8; ++i) {
            if (i == 4 || i == 7)
                continue;
            const char16_t c = text.at(i).unicode();
            if (c < u'0' || c > u'9')
                break;
            digits[n++] = c - u'0';
        }
        if (n == 8) {
            const QDate date(digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3],
                             digits[4] * 10 + digits[5], digits[6] * 10 + digits[7]);
            // An impossible day such as "1985-02-30" gives an invalid date here and falls through
            // to the formats below.
            if (date.isValid())
                return date.toString(QStringLiteral("yyyyMMdd"));
        }
    }
    const QLocale english = QLocale::c();
    static const char *const withYear[] = {"yyyy-MM-dd", "yyyy-M-d",     "yyyyMMdd",    "d.M.yyyy",
                                           "M/d/yyyy",   "MMMM d, yyyy", "MMM d, yyyy", "d MMMM yyyy",
                                           "d MMM yyyy", "yyyy/M/d"};
    // Example: "April 12, 1985" matches "MMMM d, yyyy" and "12.4.1985" matches "d.M.yyyy"; both
    // give "19850412".
    for (const char *format : withYear) {
        const QDate date = english.toDate(text, QLatin1String(format));
        if (date.isValid())
            return date.toString(QStringLiteral("yyyyMMdd"));
    }
    // A day and month without a year: 2000 is a leap year, so 29 February
    // reads too.
    static const char *const withoutYear[] = {"MM-dd", "d MMMM", "MMMM d", "d.M."};
    for (const char *format : withoutYear) {
        const QDate date =
            english.toDate(text + QStringLiteral(" 2000"), QLatin1String(format) + QStringLiteral(" yyyy"));
        if (date.isValid())
            return date.toString(QStringLiteral("--MMdd"));
    }
    return {};
}

QByteArray card(const Person &person, const QStringList &organisations, const QByteArray &pictureBase64)
{
    using exporttext::escapeText;
    QByteArray out;
    addLine(out, QStringLiteral("BEGIN:VCARD"));
    addLine(out, QStringLiteral("VERSION:4.0"));
    // The reader strips this prefix again, so the id reads back unchanged.
    addLine(out, QStringLiteral("UID:urn:uuid:") + uriValue(person.id()));
    QString fullName = person.title();
    // A blank title falls back to the non-blank names joined by spaces, for example "Anna Smith"
    // when there is no middle name.
    if (fullName.trimmed().isEmpty()) {
        QStringList parts;
        for (const QString *part : {&person.firstName(), &person.middleName(), &person.lastName()}) {
            if (!part->trimmed().isEmpty())
                parts.append(part->trimmed());
        }
        fullName = parts.join(QLatin1Char(' '));
    }
    addLine(out, QStringLiteral("FN:") + escapeText(fullName));
    // N is written even when the names are empty. The two trailing empty components complete its
    // five.
    addLine(out, QStringLiteral("N:") + escapeText(person.lastName()) + QLatin1Char(';') +
                     escapeText(person.firstName()) + QLatin1Char(';') + escapeText(person.middleName()) +
                     QStringLiteral(";;"));
    if (!person.email().trimmed().isEmpty())
        addLine(out, QStringLiteral("EMAIL;TYPE=work:") + escapeText(person.email().trimmed()));
    if (!person.workPhone().trimmed().isEmpty())
        addLine(out,
                QStringLiteral("TEL;VALUE=text;TYPE=work,voice:") + escapeText(person.workPhone().trimmed()));
    if (!person.mobilePhone().trimmed().isEmpty())
        addLine(out, QStringLiteral("TEL;VALUE=text;TYPE=cell,voice:") +
                         escapeText(person.mobilePhone().trimmed()));
    // Each organisation named gets its own ORG line, and the company is written only when there
    // are none.
    if (!organisations.isEmpty()) {
        for (const QString &organisation : organisations)
            addLine(out, QStringLiteral("ORG:") + escapeText(organisation));
    } else if (!person.company().trimmed().isEmpty()) {
        addLine(out, QStringLiteral("ORG:") + escapeText(person.company().trimmed()));
    }
    if (!person.workTitle().trimmed().isEmpty())
        addLine(out, QStringLiteral("TITLE:") + escapeText(person.workTitle().trimmed()));
    // A birthday that birthdayDate can read is written as a date, so "1985-04-12" becomes
    // BDAY:19850412. Any other birthday is kept as escaped text with VALUE=text.
    if (!person.birthday().trimmed().isEmpty()) {
        const QString date = birthdayDate(person.birthday());
        if (!date.isEmpty())
            addLine(out, QStringLiteral("BDAY:") + date);
        else
            addLine(out, QStringLiteral("BDAY;VALUE=text:") + escapeText(person.birthday().trimmed()));
    }
    if (QString website = uriValue(person.website()); !website.isEmpty()) {
        // A site typed without its scheme ("example.com") is a web address.
        if (!website.contains(QLatin1Char(':')))
            website.prepend(QStringLiteral("https://"));
        addLine(out, QStringLiteral("URL:") + website);
    }
    if (const QString notes = markdown::plainText(person.notes()); !notes.trimmed().isEmpty())
        addLine(out, QStringLiteral("NOTE:") + escapeText(notes));
    // The stored Base64 is decoded and encoded again, so a value that fails to decode or decodes
    // to nothing gives no PHOTO line. The line is folded as bytes, because it is pure ASCII.
    if (!pictureBase64.isEmpty()) {
        const auto decoded =
            QByteArray::fromBase64Encoding(pictureBase64, QByteArray::AbortOnBase64DecodingErrors);
        if (decoded && !decoded.decoded.isEmpty())
            out += exporttext::foldLine(QByteArrayLiteral("PHOTO:data:") +
                                        pictureMediaType(*decoded).toLatin1() +
                                        QByteArrayLiteral(";base64,") + decoded.decoded.toBase64());
    }
    // REV is the record's last update time as ical::utcDateTime formats it.
    addLine(out, QStringLiteral("REV:") + ical::utcDateTime(person.lastUpdateDate()));
    addLine(out, QStringLiteral("END:VCARD"));
    return out;
}

} // namespace vcard
