#pragma once

#include <QLabel>

#include "link/monitor_link.h"
#include "texts/text_sets.h"

// The main window's connection line (`verbindung`): which port and device the
// monitor uses, what its link is doing, and the recording while one runs.
// Without it a silent module, an unplugged adapter, a port without a device
// and a port held by another program all look alike: blank values, white lamps.
namespace zelk20::ui {

class ConnectionLine : public QLabel {
    Q_OBJECT
public:
    explicit ConnectionLine(QWidget* parent);

    // Shows the link; does nothing when nothing it shows has changed, as it
    // is asked on every poll tick. `recording`: the file a recording goes
    // to, or empty.
    void show_link(const QString& port, const QString& device, const LinkState& state, const QString& recording,
                   Language language);

private:
    struct Shown {
        QString port;
        QString device;
        LinkState state;
        QString recording;
        Language language = Language::german;
        bool operator==(const Shown&) const = default;
    };
    void render();

    std::optional<Shown> shown_;
};

}  // namespace zelk20::ui
