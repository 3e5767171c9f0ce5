#pragma once

#include <stdexcept>
#include <string>

#include <QString>

// Typed failures. The storage and model layers throw these and catch nothing;
// the user interface stops them where Qt calls our code.
class TessaryError : public std::runtime_error
{
public:
    explicit TessaryError(const std::string &message) : std::runtime_error(message) {}
    explicit TessaryError(const QString &message) : std::runtime_error(message.toStdString()) {}
    explicit TessaryError(const char *message) : std::runtime_error(message) {}
    QString message() const { return QString::fromUtf8(what()); }
};

#define TESSARY_ERROR_CLASS(Name, Base)                                                                      \
    class Name : public Base                                                                                 \
    {                                                                                                        \
    public:                                                                                                  \
        using Base::Base;                                                                                    \
    };

// Malformed text: a header line, a number, a date, JSON syntax.
TESSARY_ERROR_CLASS(FormatError, TessaryError)
// Bytes that are not valid UTF-8.
TESSARY_ERROR_CLASS(DecodeError, FormatError)
// A value of the wrong kind, or a required value missing.
TESSARY_ERROR_CLASS(TypeError, TessaryError)
// A value outside what the format can hold.
TESSARY_ERROR_CLASS(RangeError, TessaryError)
// A caller passed an argument that is not allowed.
TESSARY_ERROR_CLASS(ArgumentError, TessaryError)
// The file system refused an operation.
TESSARY_ERROR_CLASS(IoError, TessaryError)
// The index database failed.
TESSARY_ERROR_CLASS(DatabaseError, TessaryError)
// The index database file is no database, or too damaged to be opened. The
// index is a cache: a rebuild from the record files replaces it.
TESSARY_ERROR_CLASS(DamagedIndexError, DatabaseError)
// An operation was called in a state that does not allow it.
TESSARY_ERROR_CLASS(StateError, TessaryError)
// A record's type or id would make an unsafe or unknown file path.
TESSARY_ERROR_CLASS(PathError, ArgumentError)

#undef TESSARY_ERROR_CLASS
