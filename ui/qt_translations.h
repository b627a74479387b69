#pragma once

#include <memory>
#include <vector>

#include <QObject>

#include "texts/text_sets.h"

class QTranslator;

// Qt's own texts (the file dialogs, the overwrite question, the buttons of
// message boxes, the context menus of text fields) in the windows' language,
// from Qt's translations: those built into the program under :/translations
// (where the program carries them), else those installed with Qt.
namespace zelk20::ui {

class QtTranslations : public QObject {
    Q_OBJECT
public:
    explicit QtTranslations(QObject* parent);
    ~QtTranslations() override;

    // Qt's texts in `language`; English is the language Qt is written in.
    void switch_to(Language language);

private:
    std::vector<std::unique_ptr<QTranslator>> installed_;
};

}  // namespace zelk20::ui
