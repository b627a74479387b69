#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include <QMainWindow>

#include "link/monitor_link.h"
#include "link/status_frame.h"
#include "parameter/parameter_set.h"
#include "texts/text_sets.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;

namespace zelk20::ui {
class ConnectionLine;
struct LampSpec;
struct PanelSpec;
}

// The main window: the live monitor of the module. Its timers drive the
// monitoring connection (poll tick, watchdog, end of a flash); "Parametrierung"
// hands the port over to the parameter window. It knows no other window: it
// says what happened by its signals, which the program start wires.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    TForm1();

    // The monitoring connection: its current port name is the one the
    // parameter window's exchanges open.
    const zelk20::MonitorLink& link() const { return link_; }

    // Shown the first time, the window's outer corner goes to the screen's
    // corner, title bar and all, as the windowing system places its windows.
    // Before each showing it is fitted to the screen (ui/screen_fit.h).
    void setVisible(bool visible) override;

    // The creation handler, run once from the constructor: it sets nothing up;
    // the window is built in the constructor. Kept as the window's own handler.
    void FormCreate() {}
    // "Parametrierung": hands the port to the parameter window and shows it.
    void Button1Click();
    // The parameter window's close hands the port back: the main window is
    // enabled, its poll tick restarted and its port opened again.
    void take_port_back();
    // What the module holds, as the parameter window last read or wrote it:
    // the lamps' tooltips then name the ports that signal each alarm.
    void configuration_known(const zelk20::ParameterSet& set);
    // The history window records to `file`, or (empty) no longer records.
    void recording_changed(const QString& file);
    // "Info..." (named for saving, as the menu item once was): shows the info window.
    void speicher_dateiClick();
    void verlaufClick();
    void Beenden1Click();
    void deutschClick();
    void englischClick();
    // The poll tick: opens the port on its first tick, reads, feeds the frame assembler.
    void Timer1Timer();
    // The link watchdog: blanks values and lamps after a silent second.
    void Timer2Timer();
    // Ends a flash of the update indicator.
    void Timer3Timer();
    // Shows one accepted status frame: the labels and the lamps.
    void ausfuehren(std::span<const std::uint8_t> frame);
    // Opens the current port (COMx from the list) for monitoring.
    void oeffnecom();
    void schliessecom();
    // Tooltips of the port list and its items: the device each COMk reaches
    // and what the system says about it, listed afresh; the list's own also
    // names the adapters no COMk reaches (Windows' COM12 and above).
    void describe_ports();
    void show_port_list_tip();
    // The open list's width, from its items in the list's font.
    void fit_port_list();

    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QTimer* Timer3 = nullptr;

signals:
    // An accepted frame's numbers.
    void frame_taken(const zelk20::StatusValues& values);
    // The watchdog's tick; `silent` when no byte came in the second before.
    void watchdog_ticked(bool silent);
    // "Parametrierung": the parameter window is to show itself on top and
    // take the port of this name. The main window then stops its poll tick,
    // closes the port and disables itself, in that order.
    void handing_over(const QString& port_name);
    // The port is the monitor's again.
    void port_taken_back();
    // A close asked for while the parameter window has the port, and ignored:
    // the parameter window is to come to the front, where the user finishes.
    void close_refused();
    void language_switched(zelk20::Language language);
    // "Info...": the info window is to show this version line.
    void info_wanted(const QString& version_line);
    // "Verlauf...": the history window is to show beside this window, whose
    // outer rectangle and frame these are.
    void history_wanted(const QRect& main_frame, const QMargins& frame);
    // The monitor's port and the device it reached (empty when none), when either changes.
    void port_in_use(const QString& port, const QString& device);

protected:
    // Greyed while the parameter window has the port, the window does not
    // close, as a disabled window's close button does nothing on Windows: a
    // configuration loaded and edited but not yet written must not go with it.
    void closeEvent(QCloseEvent* event) override;
    // Refreshes the port tooltips just before they can be seen.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Lamp {
        QWidget* white = nullptr;
        QWidget* lit = nullptr;
    };

    void build_controls();
    void build_menu();
    void build_port_row(QWidget* area);
    void build_panel(QWidget* area, const zelk20::ui::PanelSpec& panel);
    void make_lamp(QWidget* area, const zelk20::ui::LampSpec& lamp, QPoint at);
    void show_lamp(std::size_t lamp, bool lit);
    void set_value(std::size_t label, const QString& text);
    void apply_language(zelk20::Language language);
    // The value labels' and lamps' tooltips in the current language.
    void describe_display();
    // The connection line from the link's state, when that has changed.
    void show_connection();

    zelk20::MonitorLink link_;
    zelk20::Language language_ = zelk20::Language::german;
    std::optional<zelk20::ParameterSet> module_set_;  // as last read or written
    QString recording_file_;
    std::pair<QString, QString> port_told_;  // as port_in_use last said
    bool placed_ = false;

    QComboBox* comport_ = nullptr;
    QString out_of_reach_tip_;  // the list's tooltip's lines after the current item's
    QRadioButton* a_ = nullptr;
    zelk20::ui::ConnectionLine* verbindung_ = nullptr;
    // What the tooltips of a lamp go on: its frame picture, over the faces, and its caption.
    std::array<QWidget*, zelk20::lamp_count> lamp_frames_{};
    std::array<QLabel*, zelk20::lamp_count> lamp_captions_{};
    std::array<Lamp, zelk20::lamp_count> lamps_{};                // in the order of the alarm bits
    std::array<QLabel*, zelk20::value_label_count> values_{};     // in the order the frame fills them
};
