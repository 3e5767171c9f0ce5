#pragma once

#include <nlohmann/json.hpp>

#include <QString>

// Every file we write has a fixed key order, and files keep the order they
// were read in, so stored data always goes through ordered_json.
using Json = nlohmann::ordered_json;

inline QString toQString(const std::string &s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string toStd(const QString &s)
{
    return s.toStdString();
}
