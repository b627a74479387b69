#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "texts/text_sets.h"

// zelk20ctl's own texts, German and English; "{}" marks where a value goes.
// Texts the windows show too come from their text sets instead.
namespace zelk20::cli {

namespace texts {
// Usage
inline constexpr Message port_needs_value{"--port braucht einen Portnamen oder einen Gerätepfad",
                                          "--port needs a port name or a device path"};
inline constexpr Message no_such_port{"Port {} gibt es nicht; die Ports sind COM1 bis COM11",
                                      "there is no port {}; the ports are COM1 to COM11"};
inline constexpr Message lang_values{"--lang nimmt de oder en", "--lang takes de or en"};
inline constexpr Message needs_file_name{"{} braucht einen Dateinamen", "{} needs a file name"};
inline constexpr Message frames_value{"--frames braucht eine ganze Zahl über 0", "--frames needs a whole number above 0"};
inline constexpr Message seconds_value{"--seconds braucht eine Zahl über 0, höchstens 315360000 (zehn Jahre)",
                                      "--seconds needs a number above 0, at most 315360000 (ten years)"};
inline constexpr Message unknown_option{"unbekannte Option {}", "unknown option {}"};
inline constexpr Message unknown_command{"unbekannter Befehl {}", "unknown command {}"};
inline constexpr Message unexpected_argument{"unerwartetes Argument {}", "unexpected argument {}"};
inline constexpr Message command_missing{"ein Befehl fehlt: monitor, read, write, diff, ports oder report",
                                         "a command is needed: monitor, read, write, diff, ports or report"};
inline constexpr Message port_option{"--port gehört zu monitor, read, write, diff und report",
                                     "--port goes with monitor, read, write, diff and report"};
inline constexpr Message monitor_options{"--csv, --csv-format, --frames und --seconds gehören zu monitor",
                                         "--csv, --csv-format, --frames and --seconds go with monitor"};
inline constexpr Message csv_format_values{"--csv-format nimmt plain oder excel-de", "--csv-format takes plain or excel-de"};
inline constexpr Message csv_format_needs_csv{"--csv-format, --csv-replace, --csv-daily und --csv-keep gehören zu --csv",
                                             "--csv-format, --csv-replace, --csv-daily and --csv-keep go with --csv"};
inline constexpr Message csv_keep_needs_daily{"--csv-keep gehört zu --csv-daily", "--csv-keep goes with --csv-daily"};
inline constexpr Message csv_keep_value{"--csv-keep braucht eine ganze Zahl von Tagen, 1 bis 3650",
                                        "--csv-keep needs a whole number of days, 1 to 3650"};
inline constexpr Message frames_or_seconds{"--frames oder --seconds, nicht beides", "give --frames or --seconds, not both"};
inline constexpr Message save_option{"--save gehört zu read", "--save goes with read"};
inline constexpr Message write_options{"--verify und --defaults gehören zu write", "--verify and --defaults go with write"};
inline constexpr Message write_source{"write braucht eine Konfigurationsdatei oder --defaults",
                                      "write needs a configuration file or --defaults"};
inline constexpr Message see_help{"zelk20ctl --help zeigt die Befehle.", "zelk20ctl --help lists the commands."};

// The port
inline constexpr Message port_unavailable{"{} lässt sich nicht öffnen: {}", "cannot open {}: {}"};
inline constexpr Message port_absent{"das Gerät gibt es nicht", "no such device"};
inline constexpr Message port_permission{
    "keine Berechtigung. Ihr Benutzer muss in der Gruppe dialout sein: sudo adduser $USER dialout, dann neu anmelden",
    "permission denied. Your user must be in the dialout group: sudo adduser $USER dialout, then log in again"};
inline constexpr Message port_in_use{"ein anderes Programm belegt den Port", "another program is using the port"};
// A file, a directory or a device that takes no line settings; "{}" is the device, after its port name if any.
inline constexpr Message not_serial_port{"{} ist keine serielle Schnittstelle", "{} is not a serial port"};

// monitor
// Each begins with the port.
inline constexpr Message line_silent{"{}: seit einer Sekunde keine Daten vom Modul", "{}: no data from the module for a second"};
inline constexpr Message line_back{"{}: wieder Daten vom Modul", "{}: data from the module again"};
inline constexpr Message no_frame{"{}: kein gültiger Rahmen vom Modul während des ganzen Laufs",
                                  "{}: no valid frame from the module during the whole run"};
inline constexpr Message no_alarm{"kein Alarm", "no alarm"};
inline constexpr Message monitor_summary{"{} Rahmen angezeigt, {} verworfen (Prüfbyte oder Länge falsch)",
                                         "{} frames shown, {} refused (check byte or length wrong)"};
// monitor --csv: each names the file; the system's reason, or ours, goes last.
inline constexpr Message csv_not_written{"CSV-Datei {} lässt sich nicht schreiben: {}", "cannot write the CSV file {}: {}"};
// Another zelk20ctl or the program's history window holds the file's lock.
inline constexpr Message csv_in_use{"CSV-Datei {} wird schon von einem anderen Programm geschrieben",
                                    "the CSV file {} is already being written by another program"};
inline constexpr Message csv_header_differs{
    "CSV-Datei {} enthält etwas anderes als dieses Protokoll (ihre erste Zeile ist nicht seine Kopfzeile) und bleibt, "
    "wie sie ist; --csv-replace beginnt sie neu",
    "the CSV file {} holds something other than this log (its first line is not the log's header) and is left as "
    "it is; --csv-replace starts it anew"};
// While monitor runs: a file that fails is said at once, and again when it takes rows again.
// What is wrong with the file comes first.
inline constexpr Message csv_failing{"{}; ihre Zeilen gehen verloren, bis sie sich wieder schreiben lässt",
                                     "{}; its rows are lost until it can be written again"};
// The pair of files could not be begun (a new day's, or one begun anew): neither is written.
inline constexpr Message csv_both_failing{
    "{}; die Zeilen beider CSV-Dateien gehen verloren, bis sie sich wieder schreiben lässt",
    "{}; the rows of both CSV files are lost until it can be written again"};
inline constexpr Message csv_again{"CSV-Datei {} wird wieder geschrieben; {} Zeilen gingen verloren",
                                   "the CSV file {} is written again; {} rows were lost"};
inline constexpr Message csv_deleted{"CSV-Datei {} wurde gelöscht; {} Zeilen darin sind verloren; sie wird neu begonnen",
                                     "the CSV file {} was deleted, and the {} rows written into it since are lost; it is "
                                     "begun anew"};
inline constexpr Message csv_moved{"CSV-Datei {} wurde verschoben oder ersetzt; sie wird neu begonnen",
                                   "the CSV file {} was moved away or replaced; it is begun anew"};
inline constexpr Message csv_removed{"CSV-Datei {} entfernt (älter als {} Tage)",
                                     "removed the CSV file {} (older than {} days)"};
// --csv-keep: how many files, the days kept, the newest file before the gap, the gap's days, the day after it, today.
inline constexpr Message csv_held_back{
    "{} CSV-Dateien älter als {} Tage bleiben: die neueste von ihnen, {}, liegt {} Tage vor dem {}, zu weit, um der "
    "Uhr des Rechners zu trauen; ist heute der {}, bitte von Hand entfernen",
    "kept {} CSV files older than {} days: the newest of them, {}, lies {} days before {}, too far for the "
    "computer's clock to be trusted; if today is {}, remove them by hand"};
inline constexpr Message csv_later_kept{
    "CSV-Datei {} bleibt: ihr Datum liegt nach heute ({}); die Uhr des Rechners geht jetzt nach oder ging damals vor",
    "kept the CSV file {}: it is dated after today ({}); the computer's clock is behind now or was ahead then"};
inline constexpr Message csv_remove_failed{"CSV-Datei {} lässt sich nicht entfernen: {}", "cannot remove the CSV file {}: {}"};
inline constexpr Message csv_lost_summary{"CSV: {} Zeilen verloren", "CSV: {} rows lost"};
// Standard output could not take a line: the run ends; the system's reason follows.
inline constexpr Message output_failed{"die Standardausgabe lässt sich nicht schreiben: {}",
                                       "cannot write to the standard output: {}"};

// --settings FILE: a monitor's settings, as the system service keeps them.
// The file, then the system's reason or ours.
inline constexpr Message settings_unreadable{"Einstellungsdatei {} lässt sich nicht lesen: {}",
                                             "cannot read the settings file {}: {}"};
inline constexpr Message settings_too_large{"größer als 64 KiB; eine Einstellungsdatei hat nur wenige Zeilen",
                                            "larger than 64 KiB; a settings file has a few lines"};
// The file and its line, then what is wrong there.
inline constexpr Message settings_at{"{} Zeile {}: {}", "{} line {}: {}"};
inline constexpr Message settings_line{
    "erwartet Schlüssel = Wert; die Schlüssel sind mqtt, name, mqtt-discovery, mqtt-ca, mqtt-password-file, csv, "
    "csv-format, csv-replace, csv-daily, csv-keep, lang, on-event, modbus",
    "expected key = value; the keys are mqtt, name, mqtt-discovery, mqtt-ca, mqtt-password-file, csv, csv-format, "
    "csv-replace, csv-daily, csv-keep, lang, on-event, modbus"};
inline constexpr Message settings_control{"ein Steuerzeichen im Wert", "a control character in the value"};
inline constexpr Message settings_comment{"ein # am Anfang eines Worts im Wert: ein Kommentar steht auf einer eigenen Zeile",
                                          "a # at the start of a word in the value: a comment stands on a line of its own"};

// read and write
inline constexpr Message stopped_by_signal{"durch Signal {} abgebrochen", "stopped by signal {}"};
inline constexpr Message attempts{"{} Versuche", "{} attempts"};
inline constexpr Message saved_to{"gespeichert in {}", "saved to {}"};
inline constexpr Message none{"keine", "none"};
inline constexpr Message yes{"ja", "yes"};
inline constexpr Message no{"nein", "no"};
inline constexpr Message threshold_outside_list{
    "Grenzwert {} (Parameterbyte {}) liegt außerhalb seiner Liste; nichts gesendet",
    "threshold {} (parameter byte {}) is outside its list; nothing sent"};
inline constexpr Message verified{"geprüft: das Modul hält die geschriebene Konfiguration",
                                  "verified: the module holds the configuration written"};
inline constexpr Message diff_needs_file{"diff braucht eine Konfigurationsdatei", "diff needs a configuration file"};
inline constexpr Message verify_failed{"Prüfung fehlgeschlagen: geschrieben {}, das Modul hält {}",
                                       "verify failed: written {}, the module holds {}"};

// report
inline constexpr Message report_needs_file{"report braucht den Namen der PDF-Datei", "report needs the PDF file's name"};
inline constexpr Message report_name_not_utf8{"der Name des Berichts muss UTF-8 sein: {}",
                                              "the report's name must be UTF-8: {}"};
inline constexpr Message minutes_value{"--minutes braucht eine Zahl über 0, höchstens 1440 (ein Tag)",
                                       "--minutes needs a number above 0, at most 1440 (a day)"};
inline constexpr Message minutes_option{"--minutes gehört zu report", "--minutes goes with report"};
inline constexpr Message report_without_configuration{"der Bericht sagt, dass die Konfiguration nicht gelesen wurde",
                                                      "the report says that the configuration was not read"};
inline constexpr Message report_written{"Bericht geschrieben: {}", "report written to {}"};
// While the report watches: the time left and the frames taken so far.
inline constexpr Message report_progress{"Bericht: noch {}, {} Rahmen aufgenommen", "report: {} left, {} frames taken"};
inline constexpr Message report_not_written{"Bericht {} lässt sich nicht schreiben: {}", "cannot write the report {}: {}"};
// The report draws with Qt, in the zelk20 program beside zelk20ctl; the system's reason goes last.
inline constexpr Message report_program_missing{"report braucht {} neben zelk20ctl: {}",
                                                "report needs {} beside zelk20ctl: {}"};
// Where zelk20ctl itself lies cannot be told (no /proc): the drawing program is not looked for elsewhere.
inline constexpr Message report_program_unplaced{"report braucht {} neben zelk20ctl, doch wo zelk20ctl liegt, ist nicht zu erfahren ({})",
                                                 "report needs {} beside zelk20ctl, but where zelk20ctl lies cannot be told ({})"};
}  // namespace texts

// zelk20ctl --help.
// The help, with what holds on the system it runs on (help_on_this_system).
std::string help_text(Language language);
// The parts of the help that differ between Linux and Windows, in its order:
// how a hanging --on-event command is ended, the settings file's service,
// the ports' lines for adapters out of reach, who runs a report unattended,
// the exit code of a stopped load or write.
extern const std::array<Message, 5> help_on_this_system;

}  // namespace zelk20::cli
