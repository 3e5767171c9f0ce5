#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class Person;

// People as vCard 4.0 (RFC 6350) cards.
namespace vcard {

// One person's card, from BEGIN:VCARD to END:VCARD: names (N, FN), EMAIL,
// TEL, ORG (one for each organisation named, else the person's company),
// TITLE, BDAY, URL, NOTE (the notes' plain text), PHOTO as a data URI, REV
// and UID (the record's id as a urn:uuid URI). Lines are folded and end with
// CRLF; text values are escaped.
// pictureBase64: the person's picture as stored (Base64); empty for none or
// when it is not valid Base64.
QByteArray card(const Person &person, const QStringList &organisations, const QByteArray &pictureBase64);

// The media type of a picture, from its first bytes: PNG, JPEG, GIF, WebP,
// BMP; "application/octet-stream" for anything else.
QString pictureMediaType(const QByteArray &bytes);

// A birthday typed in free form as a vCard date (YYYYMMDD, or --MMDD without
// a year); empty when it is no date that can be read.
QString birthdayDate(const QString &typed);

} // namespace vcard
