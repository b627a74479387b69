#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include <QMainWindow>

#include "parameter/config_file.h"
#include "parameter/line_messages.h"
#include "parameter/window_fields.h"
#include "parameter/transfer_schedule.h"
#include "texts/text_sets.h"
#include "ui/compare_marks.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QTimer;

// The parameter window: reads, edits, writes, restores and files the
// module's configuration while the main window has handed it the port.
// Closing only hides it, and hands the port back. It says what it did by its
// signals, which the program start wires.
class Tpara : public QMainWindow {
    Q_OBJECT
public:
    Tpara();

    // The hand-over: shows the window on top of all others; its exchanges
    // then open the port of this name.
    void take_port(const QString& port_name);
    // Shown the first time, the window's outer corner goes to (0, 37);
    // before each showing it is fitted to the screen (ui/screen_fit.h).
    void setVisible(bool visible) override;

    void FormCreate();
    void FormClose();
    void schliessenClick();
    // "Konfiguration laden": reads the module's configuration into the window.
    void laden();
    // "Konfiguration schreiben": writes the window's configuration to the module.
    void Button2Click();
    // "KORVA Standard": fills in the maker's defaults.
    void Button3Click();
    // One transfer attempt, a read or a write as the button asked.
    void sende_ff();
    void Timer1Timer();
    void Timer3Timer();
    void oeffnenClick();
    void speichernClick();
    // "Vergleichen...": the window's fields against a configuration file.
    void vergleichenClick();
    // One exchange on the main window's current port.
    std::vector<std::uint8_t> command(std::span<const std::uint8_t> request);

    // The transfers' state; load_mode and retry_count are its fields under
    // the names the window has always had.
    zelk20::TransferSchedule transfer;
    bool& load_mode = transfer.load_mode;
    std::uint16_t& retry_count = transfer.retry_count;

    QTimer* Timer1 = nullptr;
    QTimer* Timer3 = nullptr;
    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;
    QFileDialog* OpenDialog2 = nullptr;  // the file to compare with

    // Which language the status messages are shown in: exactly one is 1 from
    // the first switch on (the main window's flags set them).
    std::uint8_t sprache_deutsch = 0;
    std::uint8_t sprache_englisch = 0;
    // The language switch: the flags above and the window's texts.
    void set_language(zelk20::Language language);

    // The six threshold fields in parameter-set order: In1, In2, Out
    // voltages, then In1, In2, Out currents; their red marks alike.
    std::array<QComboBox*, 6> threshold_fields{};
    std::array<QLabel*, 6> threshold_marks{};
    // The seventeen check boxes, in the order of check_box_bits.
    std::array<QCheckBox*, zelk20::check_box_count> check_boxes{};

signals:
    // The window closes: the port is to go back to the main window.
    void closing();
    // The module answered a read, or accepted a write of `set`.
    void configuration_loaded(const zelk20::ReadAnswer& answer);
    void configuration_written(const zelk20::ParameterSet& set);
    void defaults_filled_in();
    // A configuration file was read into the window, or saved from it.
    void file_opened(const QString& file);
    void file_saved(const QString& file);
    // The module did not answer after all attempts: a read when `loading`, else a write.
    void transfer_failed(bool loading);
    // A configuration file refused, with the code the status line shows ("C7"),
    // or the field that stopped the reading; one that could not be saved.
    void file_refused(const QString& file, const QString& code);
    void file_not_saved(const QString& file);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build_controls();
    void build_menu();
    void build_threshold_grid(QWidget* area);
    void build_event_grid(QWidget* area);
    // The "!" marks beside their lists as fitted at `zoom`.
    void place_threshold_marks(double zoom);
    void clear_window();
    void show_message(const zelk20::Message& message, const QColor& colour, const QString& suffix = {});
    // One attempt in the direction of load_mode, and its effect on the window.
    zelk20::AttemptOutcome attempt_transfer();
    // The thresholds as bytes; shows the mark of every field without a
    // selection and gives nothing when one is missing.
    std::optional<std::array<std::uint8_t, 6>> threshold_bytes();
    zelk20::ParameterSet window_set(const std::array<std::uint8_t, 6>& thresholds) const;
    // Puts a parameter set, or one byte of it, into the threshold fields and
    // check boxes; a threshold outside its list leaves its field empty.
    void show_set(const zelk20::ParameterSet& set);
    void show_field(std::size_t byte, std::uint8_t value);
    // A box that names the file and says why, as the system words it.
    void show_file_error(const zelk20::Message& what, const QString& file, const std::error_code& error);
    // A refused file as the status line says it: "Datei fehlerhaft C2", its meaning as the tooltip.
    void show_file_code(zelk20::FileCheck code);
    // The general error box for a field that is no hexadecimal number.
    void show_conversion_error(const std::array<char, 2>& field);
    // The compare's marks and its line go at the next edit, load, open or close.
    void markierungen_loeschen();

    std::string port_name_;  // given at the hand-over
    bool placed_ = false;
    QLabel* status_ = nullptr;
    QLabel* sw_ = nullptr;
    QLabel* fa_ = nullptr;
    QString last_open_file_;
    QString last_save_file_;
    QString last_compare_file_;
    zelk20::ui::CompareMarks compare_marks_;
    QString compare_line_;  // the count the status line shows for the compare
};
