#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace zelk20::ui {

namespace {

// The catalogues Qt's dialogs and controls take their texts from.
constexpr const char* catalogues[] = {"qtbase"};

}  // namespace

QtTranslations::QtTranslations(QObject* parent) : QObject(parent) {}

QtTranslations::~QtTranslations() {
    for (const auto& translator : installed_) QCoreApplication::removeTranslator(translator.get());
}

void QtTranslations::switch_to(Language language) {
    for (const auto& translator : installed_) QCoreApplication::removeTranslator(translator.get());
    installed_.clear();
    if (language == Language::english) return;
    const QString folders[] = {":/translations", QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const char* catalogue : catalogues) {
        auto translator = std::make_unique<QTranslator>();
        for (const QString& folder : folders) {
            if (translator->load(QString::fromLatin1(catalogue) + "_de", folder)) break;
        }
        if (translator->isEmpty()) continue;  // Qt's texts stay English
        QCoreApplication::installTranslator(translator.get());
        installed_.push_back(std::move(translator));
    }
}

}  // namespace zelk20::ui
