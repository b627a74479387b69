#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

// The German and English texts of the windows, as plain data: the windows
// apply them (apply_texts), and zelk20ctl prints the same words.
namespace zelk20 {

enum class Language { german, english };

// The parameter window's status messages, and every other text in both languages.
struct Message {
    const char* german;
    const char* english;
    std::string_view in(Language language) const { return language == Language::german ? german : english; }
};

// `pattern` with each "{}" replaced by the next of `values`: the additions'
// texts mark where a value goes so.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values);
std::string fill(std::string_view pattern, std::span<const std::string_view> values);

// What a switched control's text says. Several controls may say the same:
// the alarm captions of the main window name the event rows of the
// parameter window too. zelk20ctl asks for its words by these.
enum class TextId : std::size_t {
    // Main window
    voltage_row, current_row, min_voltage_row, max_current_row,
    in1_power_good, in2_power_good, out_power_good, in1_over_current, in2_over_current, out_over_current,
    hardware_fault, update_indicator, hand_over_button, history_item,
    // Parameter window
    voltage_thresholds, current_thresholds, port1_column, port2_column, output_inverted, programming_allowed,
    load_button, write_button, defaults_button, file_menu, open_item, save_item, close_item, compare_item,
    // History window
    time_span, pause_button, save_picture, thresholds_legend, resume_button, show_thresholds, report_button,
    count
};

// The text of a meaning in one language.
std::string_view text_of(TextId meaning, Language language);

// The captions beside the seven lamps, which name the alarms, in the order
// of the alarm bits (0 to 5, then 7).
inline constexpr std::array<TextId, 7> lamp_captions = {
    TextId::in1_power_good,   TextId::in2_power_good,   TextId::out_power_good, TextId::in1_over_current,
    TextId::in2_over_current, TextId::out_over_current, TextId::hardware_fault};

// One switched control: found by its object name, it shows the text of its meaning.
struct TextRow {
    const char* control;
    TextId meaning;
};

// What the language switch sets, in the order it sets it. Everything else
// (titles, panel titles, the heading, port items, the main window's menu but
// for its history item, threshold items, the info window) reads the same in
// both languages.
extern const std::span<const TextRow> main_window_texts;
extern const std::span<const TextRow> parameter_window_texts;
// The history window's controls; the switch sets them as well.
extern const std::span<const TextRow> history_window_texts;

namespace messages {
inline constexpr Message transfer_ok{"Übertragung erfolgreich!", "transmission successful!"};
inline constexpr Message fill_all_fields{"Bitte alle Felder korrekt ausfüllen", "all labels fill correctly, please"};
inline constexpr Message communication_failed{"Kommunikation fehlgeschlagen!", "communikation error!"};
inline constexpr Message file_read_ok{"Datei korrekt eingelesen", "read file correctly"};
inline constexpr Message file_faulty{"Datei fehlerhaft C", "file error C"};  // the check code follows
// What each check code says of the file, by its number (1 to 7), for the
// status line's tooltip and zelk20ctl: line 1 is the header, 2 the
// thresholds, 3 the masks, 4 the trailer.
inline constexpr std::array<Message, 8> file_check_words{{
    {"", ""},
    {"Zeile 2 (Schwellen): ein Trennzeichen ist falsch", "line 2 (thresholds): a separator is wrong"},
    {"Zeile 2 (Schwellen) ist nicht 18 Zeichen lang", "line 2 (thresholds) is not 18 characters long"},
    {"Zeile 3 (Masken): das Trennzeichen nach Feld 1 oder 2 ist falsch",
     "line 3 (masks): the separator after field 1 or 2 is wrong"},
    {"Zeile 3 (Masken): das Trennzeichen nach Feld 3 oder 4 ist falsch",
     "line 3 (masks): the separator after field 3 or 4 is wrong"},
    {"Zeile 3 (Masken) ist nicht 12 Zeichen lang", "line 3 (masks) is not 12 characters long"},
    {"Zeile 1 oder 4 (Kopf, Schluss) hat den falschen Text", "line 1 or 4 (header, trailer) has the wrong text"},
    {"Zeile 1 ist nicht 12 oder Zeile 4 nicht 13 Zeichen lang, oder die Datei ist leer oder nicht lesbar",
     "line 1 is not 12 or line 4 not 13 characters long, or the file is empty or cannot be read"},
}};
inline constexpr Message file_not_saved{"Datei konnte nicht gespeichert werden", "file could not be saved"};
// A configuration file that cannot be read (it then reads as empty: code 7).
inline constexpr Message file_not_read{"Datei lässt sich nicht lesen", "cannot read the file"};
// Why a file is not replaced, where the system has no words of its own: the
// write would go to a device or wait for a reader, or create a file where a
// link points.
inline constexpr Message not_a_file_but_device{"keine gewöhnliche Datei, sondern ein Gerät",
                                               "not a regular file but a device"};
inline constexpr Message not_a_file_but_fifo{"keine gewöhnliche Datei, sondern eine benannte Pipe (FIFO)",
                                             "not a regular file but a named pipe (FIFO)"};
inline constexpr Message not_a_file_but_socket{"keine gewöhnliche Datei, sondern ein Socket",
                                               "not a regular file but a socket"};
inline constexpr Message link_to_nothing{"symbolischer Link auf eine Datei, die es nicht gibt",
                                         "a symbolic link to a file that does not exist"};
// The compare of a configuration with a file ("Vergleichen..." and zelk20ctl
// diff): a field that differs, with the module's value and the file's; the
// file's value beside a marked field; and how many differ.
inline constexpr Message difference_module_file{"{}: Modul {}, Datei {}", "{}: module {}, file {}"};
inline constexpr Message difference_in_file{"in der Datei: {}", "in the file: {}"};
inline constexpr Message no_difference{"Keine Abweichung von der Datei", "no difference from the file"};
inline constexpr Message one_difference{"1 Feld weicht von der Datei ab", "1 field differs from the file"};
inline constexpr Message differences{"{} Felder weichen von der Datei ab", "{} fields differ from the file"};
// What a port name reaches when the system has no device for it (port list tooltips, zelk20ctl ports).
inline constexpr Message no_device{"kein Gerät", "no device"};
// Before the other port names that reach the same device (a pin and the list): "also COM3".
inline constexpr Message also_reached_as{"auch ", "also "};
// After an adapter just plugged in that udev has not yet given its link and group: it opens as absent until then.
inline constexpr Message not_ready_yet{"noch nicht bereit", "not ready yet"};
// Who holds a port, as its lock file says (zelk20ctl ports, the connection line): the program, its PID.
inline constexpr Message port_held_by{"belegt von {} (PID {})", "in use by {} (PID {})"};
inline constexpr Message port_held{"belegt von einem anderen Programm (PID {})", "in use by another program (PID {})"};
// A USB adapter that Windows numbered above COM11 (port list tooltip, zelk20ctl ports): the device in the
// Device Manager's words, then, after a colon, where to give it a number the tool reaches, in the Device
// Manager's own words.
inline constexpr Message out_of_reach{"{} ist hier nicht wählbar", "{} cannot be picked here"};
inline constexpr Message out_of_reach_advice{
    "im Geräte-Manager unter „Anschlüsse (COM & LPT)“ bei Eigenschaften > Anschlusseinstellungen > Erweitert "
    "eine COM-Anschlussnummer bis COM11 geben",
    "give it a COM port number up to COM11 in the Device Manager, under \"Ports (COM & LPT)\", Properties > "
    "Port Settings > Advanced"};
}  // namespace messages

// The general error box for a field of a configuration file that is no
// hexadecimal number, the same in both languages: "'$G1' ist kein gültiger
// Integerwert.", in UTF-8. The field's two bytes show as their Latin-1
// characters, a control character (NUL too) as a visible sign, so that the
// message shows what the file holds and never ends early.
// The windows show it so in either language; zelk20ctl --lang en says it in English.
std::string conversion_error_text(std::span<const char, 2> field, Language language = Language::german);

// The history window's texts that no one control carries.
namespace history_texts {
inline constexpr Message title{"Verlauf", "History"};
inline constexpr Message record{"Aufnahme...", "record..."};
// While a recording runs the button says so, and ends it.
inline constexpr Message stop_recording{"Aufnahme läuft – beenden", "recording – stop"};
inline constexpr Message recording_to{"Aufnahme in ", "recording to "};  // the file names follow
inline constexpr Message recorded_to{"Aufnahme gespeichert in ", "recorded to "};  // the file names follow
// The file, then the system's reason in parentheses.
inline constexpr Message file_not_written{"Datei lässt sich nicht schreiben: ", "cannot write the file: "};
// Another instance of the program or zelk20ctl monitor --csv writes it; the file follows.
inline constexpr Message file_in_use{"Datei wird schon von einem anderen Programm geschrieben: ",
                                     "another program is already writing the file: "};
// A recording to files that exist already: the files, one a line, come
// between the two texts; then append, replace or cancel.
inline constexpr Message files_exist{"Diese Dateien gibt es schon:", "These files exist already:"};
inline constexpr Message append_or_replace{"Die neuen Zeilen anhängen oder die Dateien ersetzen?",
                                           "Append the new rows, or replace the files?"};
inline constexpr Message append{"Anhängen", "Append"};
inline constexpr Message replace{"Ersetzen", "Replace"};
inline constexpr Message cancel{"Abbrechen", "Cancel"};
// Appending to a file whose header is not the recording's in the format chosen; the file follows.
inline constexpr Message header_differs{"Kopfzeile passt nicht, Anhängen nicht möglich: ",
                                        "the header does not match, cannot append: "};
// The recording's file was deleted or moved away while it ran; the file follows.
inline constexpr Message file_gone{"Datei ist nicht mehr da (gelöscht oder verschoben): ",
                                   "the file is gone (deleted or moved): "};
// The recording's two formats, as its save dialog offers them: the plain
// one of zelk20ctl monitor --csv, and the one German spreadsheet programs
// open in columns.
inline constexpr Message plain_csv_filter{"CSV (*.csv)", "CSV (*.csv)"};
inline constexpr Message excel_de_csv_filter{"CSV für Excel deutsch: Semikolon, Dezimalkomma (*.csv)",
                                             "CSV for German Excel: semicolon, decimal comma (*.csv)"};
// The columns of the event list.
inline constexpr Message time_column{"Zeit", "time"};
inline constexpr Message event_column{"Ereignis", "event"};
inline constexpr Message state_column{"Zustand", "state"};
// Events: an alarm is named by its lamp's caption.
inline constexpr Message alarm_on{"ein", "on"};
inline constexpr Message alarm_off{"aus", "off"};
// A flickering alarm's row: its latest state, then how many changes it stands for.
inline constexpr Message flickering{"%1 (%2 Wechsel)", "%1 (%2 changes)"};
inline constexpr Message link{"Verbindung zum Modul", "link to the module"};
inline constexpr Message link_silent{"unterbrochen", "silent"};
inline constexpr Message link_back{"wieder da", "back"};
inline constexpr Message hand_over{"Parametrierung", "configuration"};
inline constexpr Message handed_over{"Port übergeben", "port handed over"};
inline constexpr Message handed_back{"Port zurück", "port back"};
// What the parameter window did; the state column gives the detail.
inline constexpr Message configuration_loaded{"Konfiguration geladen", "configuration loaded"};
inline constexpr Message configuration_written{"Konfiguration geschrieben", "configuration written"};
inline constexpr Message defaults_filled_in{"KORVA Standard eingetragen", "KORVA default filled in"};
inline constexpr Message file_opened{"Datei geöffnet", "file opened"};
inline constexpr Message file_saved{"Datei gespeichert", "file saved"};
inline constexpr Message load_failed{"Laden fehlgeschlagen", "load failed"};
inline constexpr Message write_failed{"Schreiben fehlgeschlagen", "write failed"};
inline constexpr Message file_refused{"Datei abgelehnt", "file refused"};
inline constexpr Message file_not_saved{"Datei nicht gespeichert", "file not saved"};
// Over the plot while its view stands still (paused, zoomed or moved by the mouse).
inline constexpr Message paused{"angehalten", "paused"};
// The readout under the pointer: a gap in the lines says why.
inline constexpr Message gap_silence{"Lücke: keine Daten vom Modul", "gap: no data from the module"};
inline constexpr Message gap_hand_over{"Lücke: Port an die Parametrierung übergeben",
                                       "gap: port handed to the configuration window"};
inline constexpr Message gap_clock_set{"Lücke: Uhr des Rechners verstellt", "gap: the computer's clock was set"};
// A bucket of older data's lowest and highest value; the span of the saved picture.
inline constexpr Message from_to{"%1 bis %2", "%1 to %2"};
// Before the caption of each lamp lit at that moment.
inline constexpr Message alarm_lit{"Alarm: ", "alarm: "};
// The saved picture's title: the module as a configuration read named it,
// the port and its device; then the time span shown (from_to).
inline constexpr Message module_not_read{"Modul: Konfiguration in dieser Sitzung nicht gelesen",
                                         "module: configuration not read this session"};
inline constexpr Message module{"Modul: %1", "module: %1"};
inline constexpr Message port{"Port: %1", "port: %1"};
// The service report ("Bericht..."): its file type, headings and lines;
// "%1" the date, a span or a count.
inline constexpr Message report_filter{"PDF (*.pdf)", "PDF (*.pdf)"};
inline constexpr Message report_title{"Servicebericht ZELK20", "Service report ZELK20"};
inline constexpr Message report_date{"Datum: %1", "date: %1"};
inline constexpr Message report_configuration{"Konfiguration des Moduls", "The module's configuration"};
inline constexpr Message report_last_written{"(zuletzt geschrieben)", "(last written)"};
inline constexpr Message report_last_read{"(zuletzt gelesen)", "(last read)"};
inline constexpr Message report_not_read{"In dieser Sitzung wurde keine Konfiguration gelesen oder geschrieben.",
                                         "No configuration was read or written this session."};
inline constexpr Message report_present{"Aktuelle Werte und Meldungen", "Present values and lamps"};
inline constexpr Message report_no_data{"keine Daten vom Modul", "no data from the module"};
inline constexpr Message report_plot{"Verlauf %1", "History %1"};
inline constexpr Message report_events{"Ereignisse %1", "Events %1"};
inline constexpr Message report_no_events{"keine", "none"};
inline constexpr Message report_more_events{"... und %1 ältere", "... and %1 older"};
}  // namespace history_texts

// The main window's connection line (`verbindung`): which port and device are
// in use, and what the link is doing. "%1" stands for a time, a file or the
// system's words.
namespace connection_texts {
inline constexpr Message waiting{"geöffnet, wartet auf Daten", "open, waiting for data"};
inline constexpr Message receiving{"empfängt Daten", "receiving data"};
inline constexpr Message silent_since{"keine Daten seit %1", "no data since %1"};
inline constexpr Message gone_since{"kein Gerät seit %1", "no device since %1"};
inline constexpr Message in_use{"von einem anderen Programm belegt", "in use by another program"};
inline constexpr Message permission_denied{"Zugriff verweigert", "permission denied"};
// The port's name reaches a file or a device that takes no line settings.
inline constexpr Message not_serial{"keine serielle Schnittstelle", "not a serial port"};
inline constexpr Message permission_hint{
    "Ihr Benutzer muss in der Gruppe dialout sein: sudo adduser $USER dialout, dann ab- und wieder anmelden.",
    "Your user must be in the dialout group: sudo adduser $USER dialout, then log out and in again."};
inline constexpr Message cannot_open{"lässt sich nicht öffnen: %1", "cannot be opened: %1"};
inline constexpr Message handed_over{"an die Parametrierung übergeben", "handed to the configuration window"};
inline constexpr Message recording{"Aufnahme: %1", "Recording: %1"};
// Frames refused lately (a bad cable, noise): since when, and in the tooltip how many.
inline constexpr Message bad_line{"Rahmen verworfen seit %1", "frames refused since %1"};
inline constexpr Message bad_line_count{"%1 von %2 Rahmen verworfen (Prüfbyte oder Länge falsch) seit %3",
                                        "%1 of %2 frames refused (check byte or length wrong) since %3"};
}  // namespace connection_texts

// The tooltips of the main window's value labels and lamps: what they show.
// "%1" is the channel (In1, In2, Out), "%2" the alarm's caption.
namespace tooltip_texts {
inline constexpr Message voltage{"Spannung an %1, wie das Modul sie jetzt misst",
                                 "voltage at %1, as the module measures it now"};
inline constexpr Message current{"Strom durch %1, wie das Modul ihn jetzt misst",
                                 "current through %1, as the module measures it now"};
inline constexpr Message lowest_voltage{"niedrigste Spannung an %1, die das Modul gemessen hat",
                                        "lowest voltage at %1 the module has measured"};
inline constexpr Message highest_current{"höchster Strom durch %1, den das Modul gemessen hat",
                                         "highest current through %1 the module has measured"};
inline constexpr Message power_good_threshold{"Power-Good-Schwelle des Moduls für %1: darunter meldet es „%2“",
                                              "the module's power-good threshold for %1: below it, it reports \"%2\""};
inline constexpr Message over_current_threshold{"Überstrom-Schwelle des Moduls für %1: darüber meldet es „%2“",
                                                "the module's over-current threshold for %1: above it, it reports \"%2\""};
inline constexpr Message lamp{"leuchtet, solange das Modul „%1“ meldet", "lit while the module reports \"%1\""};
// Which signalling port the alarm drives, as the configuration last read or written says.
inline constexpr Message ports_unknown{"Meldeport: unbekannt, bis die Konfiguration geladen ist",
                                       "signalling port: not known until the configuration is loaded"};
inline constexpr Message port_1{"gemeldet an Port 1", "signalled on port 1"};
inline constexpr Message port_2{"gemeldet an Port 2", "signalled on port 2"};
inline constexpr Message ports_1_and_2{"gemeldet an Port 1 und Port 2", "signalled on port 1 and port 2"};
inline constexpr Message no_port{"an keinem Port gemeldet", "signalled on no port"};
}  // namespace tooltip_texts

}  // namespace zelk20
