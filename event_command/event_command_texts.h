#pragma once

#include "texts/text_sets.h"

// What zelk20ctl monitor --on-event says, German and English; "{}" marks where a value goes.
namespace zelk20::on_event_texts {

// Refused with the options. The command as given goes in.
inline constexpr Message on_event_empty{"--on-event braucht einen Befehl", "--on-event needs a command"};
inline constexpr Message on_event_unclosed{"--on-event: ein Anführungszeichen in {} ist nicht geschlossen",
                                           "--on-event: a quote in {} is not closed"};
inline constexpr Message on_event_goes_with_monitor{"--on-event gehört zu monitor", "--on-event goes with monitor"};
// The program cannot run (event_command/program_path.h): the program as
// given, then why, which names the file or the folders looked in.
inline constexpr Message on_event_program_empty{"--on-event: der Name des Programms ist leer",
                                                "--on-event: the program's name is empty"};
inline constexpr Message on_event_cannot_run{"--on-event: {} lässt sich nicht ausführen: {}", "--on-event: cannot run {}: {}"};
inline constexpr Message program_not_found{"nicht gefunden in {}", "not found in {}"};
inline constexpr Message program_missing{"{} gibt es nicht", "{} does not exist"};
inline constexpr Message program_folder{"{} ist ein Ordner", "{} is a folder"};
inline constexpr Message program_not_regular{"{} ist keine gewöhnliche Datei", "{} is not a regular file"};
inline constexpr Message program_not_executable{"{} darf nicht ausgeführt werden (kein Recht zum Ausführen)",
                                                "{} may not be executed (no execute permission)"};
inline constexpr Message program_system{"{}: {}", "{}: {}"};

// While the monitor runs: the program, then the event ("in1_undervoltage on",
// "link silent"), then what happened.
inline constexpr Message on_event_not_started{
    "--on-event: {} lässt sich nicht starten: {} (weitere Fehlstarts werden nicht gemeldet, bis einer gelingt)",
    "--on-event: cannot start {}: {} (further failures to start are not told until one starts)"};
inline constexpr Message on_event_exit_status{"--on-event: {} für {}: Rückgabewert {}",
                                              "--on-event: {} for {}: exit status {}"};
inline constexpr Message on_event_signal{"--on-event: {} für {}: durch Signal {} beendet",
                                         "--on-event: {} for {}: ended by signal {}"};
inline constexpr Message on_event_time_up{"--on-event: {} für {}: lief nach {} s noch und wurde beendet",
                                          "--on-event: {} for {}: still running after {} s, ended"};
inline constexpr Message on_event_run_ended{"--on-event: {} für {}: lief am Ende des Laufs noch und wurde beendet",
                                            "--on-event: {} for {}: still running at the end of the run, ended"};
// Follows a failure's line: the first line of the command's error output.
inline constexpr Message on_event_error_output{": {}", ": {}"};

// The run's summary: commands run, of them failed, not started, events dropped.
inline constexpr Message on_event_summary{
    "--on-event: {} Befehle gelaufen, {} davon fehlgeschlagen, {} nicht gestartet, {} Ereignisse verworfen",
    "--on-event: {} commands run, {} of them failed, {} not started, {} events dropped"};

}  // namespace zelk20::on_event_texts
