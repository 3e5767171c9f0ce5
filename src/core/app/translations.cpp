#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include <memory>

namespace translations {

namespace {

// Compiled in as resources, so that the program finds them wherever it runs.
const QString ownTranslationsFolder = QStringLiteral(":/i18n");

QPointer<QTranslator> ownTranslator;
QPointer<QTranslator> qtTranslator;
QLocale installedLocale(QLocale::English, QLocale::UnitedStates);

bool isSourceLanguage(const QLocale &locale)
{
    return locale.language() == QLocale::English || locale.language() == QLocale::C;
}

} // namespace

bool install(const QStringList &languages)
{
    uninstall();
    for (const QString &name : languages) {
        const QLocale locale(name);
        // The texts are written in English: a preferred English stops the
        // search before a less preferred language is tried.
        if (isSourceLanguage(locale))
            return false;
        auto own = std::make_unique<QTranslator>();
        if (!own->load(locale, QStringLiteral("tessary"), QStringLiteral("_"), ownTranslationsFolder))
            continue;
        ownTranslator = own.release();
        ownTranslator->setParent(QCoreApplication::instance());
        QCoreApplication::installTranslator(ownTranslator);
        // Qt's own texts (standard buttons, file dialogs) in the same
        // language where the system has them; else they stay English.
        auto qt = std::make_unique<QTranslator>();
        if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            qtTranslator = qt.release();
            qtTranslator->setParent(QCoreApplication::instance());
            QCoreApplication::installTranslator(qtTranslator);
        }
        installedLocale = locale;
        return true;
    }
    return false;
}

bool installForSystem()
{
    return install(QLocale::system().uiLanguages());
}

void uninstall()
{
    if (ownTranslator) {
        QCoreApplication::removeTranslator(ownTranslator);
        delete ownTranslator;
    }
    if (qtTranslator) {
        QCoreApplication::removeTranslator(qtTranslator);
        delete qtTranslator;
    }
    installedLocale = QLocale(QLocale::English, QLocale::UnitedStates);
}

QLocale uiLocale()
{
    return installedLocale;
}

} // namespace translations
