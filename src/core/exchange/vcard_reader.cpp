/*
 * Turns vCard text into import items, one per card. readVCards unfolds the text into raw lines and
 * passes each to parseItemLine, tracking whether it is inside a card and how deeply cards nest.
 * Lines of the outer card go to a CardBuilder, which maps each known property onto a PersonItem
 * and throws LineError for a bad line. At END:VCARD the builder's finish checks the version and
 * the names; its error, or the first one thrown while taking lines, is stored in the item instead
 * of a person. A card still open at the end of the text also becomes an error item.
 */
#include "vcard_reader.h"

#include "exchange/content_line.h"

#include <QCoreApplication>
#include <QDate>

namespace exchange {

namespace {

using contentline::ContentLine;
using contentline::LineError;

// Messages are translated in the "Import" context.
QString tr(const char *text)
{
    return QCoreApplication::translate("Import", text);
}

// One part of a structured name, still escaped: "Anna,Maria" lists two
// given names, "Smith\, Jr." is one family name.
QString joinNonEmpty(const QString &escapedPart)
{
    // Splits at the commas the part lists, trims each word and drops the empty ones, so "Anna,
    // ,Maria" gives "Anna Maria".
    QStringList words = contentline::splitEscaped(escapedPart, u',');
    for (QString &word : words)
        word = word.trimmed();
    words.removeAll(QString());
    return words.join(u' ');
}

QString uidOf(const QString &value)
{
    QString uid = contentline::unescapeText(value).trimmed();
    // Drops the 9-character "urn:uuid:" prefix that the writer puts before the record id, so
    // "urn:uuid:abc" reads back as "abc".
    if (uid.startsWith(u"urn:uuid:", Qt::CaseInsensitive))
        uid = uid.mid(9);
    return uid;
}

// "19850412" as the person form writes a picked birthday, "1985-04-12";
// any other form (a date without year, free text) is kept as written.
QString birthdayOf(const QString &value)
{
    const QString text = contentline::unescapeText(value).trimmed();
    const QDate compact = QDate::fromString(text.left(8), QStringLiteral("yyyyMMdd"));
    // The character after the date must be the end or a 'T' starting a time, so "19850412T101500"
    // gives "1985-04-12", while "198504123" fails both forms and is kept as text.
    if (compact.isValid() && (text.size() == 8 || text[8] == u'T'))
        return compact.toString(QStringLiteral("yyyy-MM-dd"));
    const QDate extended = QDate::fromString(text.left(10), Qt::ISODate);
    if (extended.isValid() && (text.size() == 10 || text[10] == u'T'))
        return extended.toString(QStringLiteral("yyyy-MM-dd"));
    return text;
}

// True for either way a card marks its preferred value: "pref" among the TYPE values, or a PREF
// parameter with any value.
bool preferred(const ContentLine &line)
{
    return line.parameterHas(QStringLiteral("TYPE"), QStringLiteral("pref")) ||
           line.parameter(QStringLiteral("PREF")).has_value();
}

// Gathers the lines of one card and turns them into a person.
class CardBuilder
{
public:
    // Takes one property line of the card and ignores unknown names. Where a property may repeat,
    // each branch decides which occurrence wins.
    void take(const ContentLine &line)
    {
        const QString &name = line.name;
        if (name == u"VERSION") {
            const QString version = line.value.trimmed();
            // Any other version throws, and the whole card becomes an error item.
            if (version != u"3.0" && version != u"4.0")
                throw LineError(
                    line.lineNumber,
                    tr("vCard version %1 is not supported; versions 3.0 and 4.0 are").arg(version));
            _version = true;
        } else if (name == u"UID") {
            _item.uid = uidOf(line.value);
        } else if (name == u"N") {
            // The components are family, given and additional names. value() yields an empty
            // string for a component the line leaves out, so "Smith;Anna" gives no middle name.
            const QStringList parts = contentline::splitEscaped(line.value, u';', false);
            _item.lastName = joinNonEmpty(parts.value(0));
            _item.firstName = joinNonEmpty(parts.value(1));
            _item.middleName = joinNonEmpty(parts.value(2));
            // An N line's number is used for a name error even when FN came first, because FN sets
            // the number only while none is set.
            _nameLine = line.lineNumber;
        } else if (name == u"FN") {
            _fullName = contentline::unescapeText(line.value).trimmed();
            if (!_nameLine)
                _nameLine = line.lineNumber;
        } else if (name == u"EMAIL") {
            const QString email = contentline::unescapeText(line.value).trimmed();
            // The first address is kept unless a later one is preferred and the kept one is not.
            // Example: "EMAIL a", then "EMAIL;TYPE=pref b", then "EMAIL;PREF=1 c" ends with b.
            if (_item.email.isEmpty() || (preferred(line) && !_emailPreferred)) {
                _item.email = email;
                _emailPreferred = preferred(line);
            }
        } else if (name == u"TEL") {
            QString number = contentline::unescapeText(line.value).trimmed();
            // A vCard 4.0 number may be a tel: URI, and its scheme is cut off.
            if (number.startsWith(u"tel:", Qt::CaseInsensitive))
                number = number.mid(4);
            const bool mobile = line.parameterHas(QStringLiteral("TYPE"), QStringLiteral("cell")) ||
                                line.parameterHas(QStringLiteral("TYPE"), QStringLiteral("mobile"));
            // Only the first mobile number is kept. Any other number goes to the work phone: the
            // first such number, replaced once by the first one typed "work", so a "home" number
            // followed by a "work" number keeps the work one.
            if (mobile) {
                if (_item.mobilePhone.isEmpty())
                    _item.mobilePhone = number;
            } else if (_item.workPhone.isEmpty() ||
                       (line.parameterHas(QStringLiteral("TYPE"), QStringLiteral("work")) &&
                        !_workPhoneIsWork)) {
                _item.workPhone = number;
                _workPhoneIsWork = line.parameterHas(QStringLiteral("TYPE"), QStringLiteral("work"));
            }
        } else if (name == u"URL") {
            if (_item.website.isEmpty())
                _item.website = contentline::unescapeText(line.value).trimmed();
        } else if (name == u"BDAY") {
            // A later BDAY or TITLE replaces an earlier one, while only the first URL is kept.
            _item.birthday = birthdayOf(line.value);
        } else if (name == u"TITLE") {
            _item.workTitle = contentline::unescapeText(line.value).trimmed();
        } else if (name == u"ORG") {
            // Only the first component of ORG is kept, and any further components are dropped.
            _item.company = contentline::splitEscaped(line.value, u';').value(0).trimmed();
        } else if (name == u"PHOTO") {
            // A link to a picture elsewhere is not fetched.
            if (std::optional<QByteArray> bytes = contentline::binaryValue(line); bytes && !bytes->isEmpty())
                _item.photo = std::move(*bytes);
        }
    }

    // Checks the card once END:VCARD is read and moves the person out, so each builder serves one
    // card. VERSION is checked first, so a card without it is reported at its BEGIN line even when
    // its names are missing too.
    PersonItem finish(int beginLine, int endLine)
    {
        if (!_version)
            throw LineError(beginLine, tr("the vCard has no VERSION"));
        if (_item.firstName.isEmpty() && _item.lastName.isEmpty() && !_fullName.isEmpty()) {
            // Without N, the formatted name is "First Middle Last".
            QStringList words = _fullName.split(u' ', Qt::SkipEmptyParts);
            // Example: "Anna Maria Smith" gives first name Anna, middle name Maria and last name
            // Smith. A single word such as "Cher" becomes the first name only and then fails the
            // check below.
            if (words.size() >= 2) {
                _item.lastName = words.takeLast();
                _item.firstName = words.takeFirst();
                _item.middleName = words.join(u' ');
            } else {
                _item.firstName = _fullName;
            }
        }
        // The program keeps people only with both names.
        if (_item.firstName.isEmpty() || _item.lastName.isEmpty())
            throw LineError(_nameLine ? _nameLine : endLine,
                            tr("a person needs a first and a last name (N or FN)"));
        return std::move(_item);
    }

private:
    PersonItem _item;
    // The FN text, used only when finish finds no name from N.
    QString _fullName;
    // The line of the N or FN property, for name errors. It is 0 when neither came, and finish
    // then reports the END line.
    int _nameLine = 0;
    bool _version = false;
    // Whether the kept email came from a preferred line, so that only one preferred address can
    // replace it.
    bool _emailPreferred = false;
    // Whether the kept work phone was typed "work", so that only one such number can replace it.
    bool _workPhoneIsWork = false;
};

} // namespace

std::vector<ReadItem> readVCards(const QString &text)
{
    std::vector<ReadItem> items;
    // Set between BEGIN:VCARD and its END; current is the item being built and holds the first
    // error that spoiled it.
    std::optional<CardBuilder> card;
    ReadItem current;
    // Counts the open cards, with 1 for the outer card.
    int depth = 0;
    for (const contentline::RawLine &raw : contentline::unfold(text)) {
        // parseItemLine also receives the card state, the current item and the list; lines it
        // returns nothing for are passed over here.
        std::optional<ContentLine> parsed = parseItemLine<PersonItem>(raw, card.has_value(), current, items);
        if (!parsed)
            continue;
        ContentLine line = std::move(*parsed);
        const bool begin =
            line.name == u"BEGIN" && line.value.trimmed().compare(u"VCARD", Qt::CaseInsensitive) == 0;
        const bool end =
            line.name == u"END" && line.value.trimmed().compare(u"VCARD", Qt::CaseInsensitive) == 0;
        // Outside a card, any line other than BEGIN:VCARD becomes its own error item with an empty
        // person.
        if (!card) {
            if (begin) {
                card.emplace();
                current = ReadItem{line.lineNumber, PersonItem{}, QString()};
                depth = 1;
            } else {
                items.push_back(
                    {line.lineNumber, PersonItem{},
                     LineError(line.lineNumber, tr("%1 outside a vCard").arg(line.name)).message()});
            }
            continue;
        }
        if (begin) {
            // A card nested in a card (vCard 2.1 AGENT) is not read.
            ++depth;
            continue;
        }
        // Example: BEGIN, BEGIN, END, END moves depth through 1, 2, 1 and 0; only the END that
        // brings it to 0 closes the card.
        if (end && --depth > 0)
            continue;
        if (end) {
            // finish runs only when no line has spoiled the card, so the item keeps the first
            // error.
            if (current.error.isEmpty()) {
                try {
                    current.item = card->finish(current.lineNumber, line.lineNumber);
                } catch (const LineError &e) {
                    current.error = e.message();
                }
            }
            items.push_back(std::move(current));
            // Resetting the builder gives the next card fresh state.
            card.reset();
            continue;
        }
        // Lines of a nested card and every line after the first error are skipped.
        if (depth > 1 || !current.error.isEmpty())
            continue;
        try {
            card->take(line);
        } catch (const LineError &e) {
            current.error = e.message();
        }
    }
    // Text that ends inside a card still yields its item. The missing END becomes its error unless
    // an earlier error is already set.
    if (card) {
        if (current.error.isEmpty())
            current.error = LineError(current.lineNumber, tr("the vCard has no END:VCARD")).message();
        items.push_back(std::move(current));
    }
    return items;
}

} // namespace exchange
