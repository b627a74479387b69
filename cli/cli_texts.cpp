/*
 * Builds the command-line tool's help text in English or German. Each language has one full help
 * template holding five {} places. help_text picks the template for the language and passes it to
 * fill together with the matching language's entries of help_on_this_system, so the
 * system-dependent parts of the help come from that table and not from the templates. The two
 * templates have to be edited together: they list the same commands, options and exit codes, and
 * their {} places sit at the same points in the text.
 */
#include "cli/cli_texts.h"

namespace zelk20::cli {

namespace {

// The English help template, as a raw string. It begins directly with the first word and ends with
// a newline after the final {}. Its five {} places are, in order: after the sentence on the 30 s
// command timeout, at the end of the --settings entry, after the ports entry, in the middle of the
// report entry ("for {}: loads"), and at the very end. A raw string ends at the first close-paren
// followed by a double quote, so edited text must never contain that pair. The quoted example
// "threshold U[V] In1: ..." has its quote before the paren, which is why it is allowed. Figures in
// the text, such as 13 tries 400 ms apart, are plain text here; nothing in this file checks them
// against the code.
constexpr std::string_view english_help = R"(zelk20ctl - the ZELK20 service tool on the command line

  zelk20ctl monitor [--port P] [--csv FILE [--csv-format F] [--csv-replace]
                    [--csv-daily [--csv-keep DAYS]]] [--frames N | --seconds S]
      One line per status frame the module sends, with the texts of the main
      window; a line naming the port when the module has been silent for a
      second, and one when data comes again. Every line begins with the
      local time (hh:mm:ss.mmm). --csv also logs every frame as a row (ISO
      8601 time, the values in volts and amperes, the thresholds, one 0/1
      column per alarm bit), and the alarms, the link and its silences as
      events in FILE-events.csv beside it, each run's from run,began to
      run,ended (a clean end), an alarm set at its start as standing, not
      on: plain (comma, decimal point)
      unless --csv-format excel-de (semicolon, decimal comma, UTF-8 with
      byte-order mark, for German spreadsheet programs). An existing log of
      the same header is continued; a file holding anything else is left as
      it is (exit 2) unless --csv-replace starts it anew. --csv-daily writes
      one pair of files per local day (FILE-2026-12-13.csv), --csv-keep
      removes those older than DAYS days that begin with the log's header,
      none before a gap in the days longer than DAYS and a week (the clock
      may have jumped). Each file that cannot be written is said at once
      and tried again; rows lost make the exit code 2. Ends
      after N frames, S seconds (at most ten years) or Ctrl-C, and reports
      frames shown and refused; exits 1 when no valid frame came in the
      whole run.
  zelk20ctl monitor ... --mqtt URL [--name NAME] [--mqtt-discovery[=PREFIX]] [--mqtt-ca FILE]
                    [--mqtt-password-file FILE]
      Also publishes to an MQTT broker, URL mqtt://[user@]host[:port] (1883)
      or mqtts://[user@]host[:port] (8883, TLS with the system's CAs or
      --mqtt-ca); the password comes from the first line of
      --mqtt-password-file's FILE (at most 64 KiB; an empty line: none) or
      from the environment variable ZELK20_MQTT_PASSWORD, not from both; the
      monitor takes it out of its environment at once, and an --on-event
      command cannot read it (unless run by root). Under zelk20/NAME (NAME:
      host name and port, as cabinet7-COM1; no + # / in it): state
      (retained JSON per frame), availability (online, offline after a
      silent second and as the last will) and event (alarms on, off or
      standing, link silent and back, run began and ended, in order).
      --mqtt-discovery adds Home Assistant's discovery configs (prefix
      homeassistant). A broker that is away is tried again after 1 s up to
      30 s; events wait meanwhile (at most 1000). Not available on Windows yet.
  zelk20ctl monitor ... --on-event CMD [--name NAME]
      Runs CMD for every event: an alarm on, off or standing, the link
      silent or back, the run began or ended. No shell: CMD is a program
      (found by PATH once, at the start: one that cannot run is refused,
      exit 2) and its arguments, split at spaces; '...' and "..." quote; a
      backslash is a character as any other; no variables, wildcards or
      redirections. In CMD's environment: ZELK20_EVENT (in1_undervoltage,
      ..., hardware_fault, link or run), ZELK20_STATE (on: the alarm set or
      the link silent; off: the alarm cleared or the link back; standing:
      set before the run began; began, ended: the run), ZELK20_NAME (as
      --mqtt's NAME),
      ZELK20_PORT, ZELK20_TIME (ISO 8601), the last frame's values as
      ZELK20_IN1_VOLTAGE ... ZELK20_OUT_CURRENT_THRESHOLD (V, A) and
      ZELK20_ALARMS (the alarms set); on its standard input the same as one
      JSON line (the broker's event, "state" on/off/standing, silent/back
      or began/ended, with
      name, port, in1, in2, out and alarms), so that
      --on-event 'curl -sS --data-binary @- https://hooks.example/zelk20'
      posts it. One command at a time, in order; up to 100 events wait
      behind it, beyond that the oldest waiting is dropped. A command still
      running after 30 s is ended{}. Its output
      is discarded, and what it leaves running ends with it; a failure is
      told on the error output with its exit
      status and the first line of its error output, a program that cannot
      be started once. At the end of the run the waiting events still run
      within 5 s; the summary counts commands run, failed, not started and
      events dropped. The serial reading never waits for a command.
  zelk20ctl monitor ... --modbus [ADDR:]PORT
      Also serves the module's values read-only over Modbus TCP on PORT
      (502 is Modbus' own), at ADDR: an IPv4 address (127.0.0.1 when not
      given; 0.0.0.0: all interfaces) or an IPv6 address in brackets
      ([::1]:502). Modbus has no login: whoever reaches the port reads the
      module, so bind to the interface of the PLC network only. Any unit
      id, zero-based addresses; holding registers (03) and coils (01)
      mirror the input registers (04) and discrete inputs (02):
        input registers  0-2   voltage In1, In2, Out (0.01 V)
                         3-5   current In1, In2, Out (0.01 A)
                         6-8   lowest voltage In1, In2, Out (0.01 V)
                         9-11  highest current In1, In2, Out (0.01 A)
                         12-14 power-good thresholds (0.1 V)
                         15-17 over-current thresholds (0.1 A)
                         18    the alarm byte
                         19    link: 1 frames coming, 0 silent or no device
                         20    frames received (wraps at 65536)
                         21    seconds since the last frame (stops at 65535)
        discrete inputs  0-7   alarm bit 0-7 (6 always 0), 8 link
      Before the first frame 0-18 read 65535; a silent link keeps the last
      values (19 and input 8 say 0). Writes are refused (exception 01), an
      address past the map with exception 02; Read Device Identification
      (43/14) tells maker, product and version. At most 16 masters at once.
  zelk20ctl monitor --settings FILE
      Takes options from FILE, one "key = value" a line (mqtt, name,
      mqtt-discovery, mqtt-ca, mqtt-password-file, csv, csv-format,
      csv-replace, csv-daily, csv-keep, lang, on-event, modbus; a line that
      begins with # is a comment, a # at the start of a word in a value is
      refused; at most 64 KiB){}
  zelk20ctl read [--port P] [--save FILE]
      Loads the module's configuration and prints it; --save files it as a
      configuration file and says where.
  zelk20ctl write FILE [--port P] [--verify]
  zelk20ctl write --defaults [--port P] [--verify]
      Writes a configuration file (refused with its check code when faulty;
      nothing is sent) or the maker's defaults; --verify loads it back and
      compares all ten bytes.
  zelk20ctl diff FILE [--port P]
      Loads the module's configuration and compares it with a configuration
      file (a faulty one is refused with its check code before the port is
      touched): a line per field that differs, in the parameter window's
      words ("threshold U[V] In1: module 20,4, file 21,0"), then how many
      differ. Exits 0 when none does, 4 when one does.
  zelk20ctl ports
      One line per port COM1 to COM11: the device it reaches (or none) and
      what the system says about it (manufacturer, product, serial number);
      on Linux also the program that holds it by its lock file, with its PID.{}
  zelk20ctl report FILE.pdf [--port P] [--minutes N]
      The history window's service report as a PDF, without the windows, for
      {}: loads the module's configuration, monitors for N
      minutes (1 when not given, at most 1440; 0.5 too), then writes the
      date, port and device, the module's version and Fa number, its
      configuration, the present values and lamps, the plot of the run and
      its events, and says where. A place it cannot write (no such folder,
      a directory, a device) ends it at once, before the monitoring; the
      file is replaced only by a whole report. Ctrl-C ends the monitoring
      early and the report is written from what came. Meanwhile a terminal
      shows the time left and the frames taken; into a file or a pipe a
      line says so each minute. Drawn by the
      zelk20 program, which must lie beside zelk20ctl.

Options
  --port P     COM1 to COM11 (as the windows map them, see ports) or a
               device path; COM1 when not given
  --lang de    German texts (English when not given)
  --help       this text
  --version    the version of zelk20ctl

A load or write is tried 13 times, 400 ms apart, as the parameter window does.

Exit codes
  0  done
  1  the module did not answer after all attempts (or a verify differed, or
     monitor or report took in no frame in its whole run; a report is
     written all the same)
  2  bad input: usage, a faulty file (with its code), a file that cannot be
     written (the CSV's rows lost, the standard output full), a Modbus port
     that cannot be had; or zelk20 is missing beside zelk20ctl
  3  the port cannot be opened (absent, permission denied, in use, not a
     serial port)
  4  diff: the module's configuration differs from the file
{}
)";

// The German help template. It must keep its five {} places in the same order as the English one:
// after "wird beendet" in the --on-event entry, after "höchstens 64 KiB)" in --settings, after the
// ports entry, in the report entry ("etwa {}:"), and at the end. This matters because help_text
// sends the same list of words to whichever template it picks. The same raw-string rule applies:
// never a close-paren followed by a double quote inside the text. Non-ASCII letters such as ä, ö
// and ü are stored as they are written in the source, with no conversion in this file.
constexpr std::string_view german_help = R"(zelk20ctl - das ZELK20-Servicewerkzeug auf der Kommandozeile

  zelk20ctl monitor [--port P] [--csv DATEI [--csv-format F] [--csv-replace]
                    [--csv-daily [--csv-keep TAGE]]] [--frames N | --seconds S]
      Eine Zeile je Statusrahmen des Moduls, mit den Texten des
      Hauptfensters; eine Zeile mit dem Port, wenn das Modul eine Sekunde
      geschwiegen hat, und eine, wenn wieder Daten kommen. Jede Zeile beginnt
      mit der Ortszeit (hh:mm:ss.mmm). --csv schreibt zudem jeden Rahmen als
      Zeile (Zeit nach ISO 8601, die Werte in Volt und Ampere, die
      Grenzwerte, eine 0/1-Spalte je Alarmbit) und die Alarme, die
      Verbindung und ihre Pausen als Ereignisse in DATEI-events.csv daneben,
      jeder Lauf von run,began bis run,ended (bei sauberem Ende), ein Alarm,
      der bei seinem Beginn schon gesetzt ist, als standing, nicht on:
      plain (Komma, Dezimalpunkt), mit --csv-format excel-de für deutsche
      Tabellenkalkulationen (Semikolon, Dezimalkomma, UTF-8 mit
      Byte-Order-Mark). Ein vorhandenes Protokoll mit derselben Kopfzeile
      wird fortgesetzt; eine Datei mit anderem Inhalt bleibt, wie sie ist
      (Rückgabewert 2), außer --csv-replace beginnt sie neu. --csv-daily
      schreibt ein Dateipaar je Kalendertag (DATEI-2026-12-13.csv),
      --csv-keep entfernt die älter als TAGE Tage, die mit der Kopfzeile des
      Protokolls beginnen, keine vor einer Lücke in den Tagen, die länger
      als TAGE und eine Woche ist (die Uhr ist vielleicht gesprungen). Jede
      Datei, die sich nicht schreiben lässt, wird sofort gemeldet und weiter
      versucht; verlorene
      Zeilen ergeben Rückgabewert 2. Endet nach N Rahmen, S Sekunden
      (höchstens zehn Jahre) oder Strg-C und meldet angezeigte und
      verworfene Rahmen; Rückgabewert 1, wenn im ganzen Lauf kein gültiger
      Rahmen kam.
  zelk20ctl monitor ... --mqtt URL [--name NAME] [--mqtt-discovery[=PRÄFIX]] [--mqtt-ca DATEI]
                    [--mqtt-password-file DATEI]
      Veröffentlicht zudem bei einem MQTT-Broker, URL
      mqtt://[Benutzer@]Host[:Port] (1883) oder mqtts://[Benutzer@]Host[:Port]
      (8883, TLS mit den CAs des Systems oder --mqtt-ca); das Passwort kommt
      aus der ersten Zeile der DATEI von --mqtt-password-file (höchstens
      64 KiB; eine leere Zeile: keines) oder aus der Umgebungsvariablen
      ZELK20_MQTT_PASSWORD, nicht aus beiden; der Monitor nimmt es sofort aus
      seiner Umgebung, und ein Befehl von --on-event kann es nicht lesen
      (außer als root). Unter zelk20/NAME (NAME: Rechnername und Port, etwa
      cabinet7-COM1; ohne + # /): state (JSON je Rahmen, gehalten),
      availability (online, offline nach einer stillen Sekunde und als
      letzter Wille) und event (Alarme ein, aus oder schon gesetzt,
      Verbindung still und wieder da, Lauf begonnen und beendet, in
      Reihenfolge). --mqtt-discovery ergänzt die Discovery-Konfigurationen
      für Home Assistant (Präfix homeassistant). Ein fehlender Broker wird
      nach 1 s bis 30 s erneut versucht; Ereignisse warten solange
      (höchstens 1000). Unter Windows noch nicht verfügbar.
  zelk20ctl monitor ... --on-event BEFEHL [--name NAME]
      Startet BEFEHL bei jedem Ereignis: ein Alarm ein, aus oder schon
      gesetzt, die Verbindung still oder wieder da, der Lauf begonnen oder
      beendet. Ohne Shell: BEFEHL ist ein Programm (einmal zu Beginn über
      PATH gefunden: eines, das sich nicht ausführen lässt, wird abgelehnt,
      Rückgabewert 2) mit seinen Argumenten, an Leerzeichen getrennt;
      '...' und "..." klammern; ein Backslash ist ein Zeichen wie jedes
      andere; keine Variablen, Platzhalter oder Umleitungen. In seiner Umgebung:
      ZELK20_EVENT (in1_undervoltage, ..., hardware_fault, link oder run),
      ZELK20_STATE (on: Alarm gesetzt oder Verbindung still; off: Alarm
      aufgehoben oder Verbindung wieder da; standing: schon vor Beginn des
      Laufs gesetzt; began, ended: der Lauf), ZELK20_NAME (wie NAME bei
      --mqtt), ZELK20_PORT, ZELK20_TIME (ISO 8601), die Werte des letzten
      Rahmens als ZELK20_IN1_VOLTAGE ... ZELK20_OUT_CURRENT_THRESHOLD (V, A)
      und ZELK20_ALARMS (die gesetzten Alarme); auf seiner Standardeingabe
      dasselbe als eine JSON-Zeile (das Ereignis des Brokers, "state"
      on/off/standing, silent/back oder began/ended, dazu name, port, in1,
      in2, out und alarms),
      sodass --on-event 'curl -sS --data-binary @- https://hooks.example/zelk20'
      es sendet. Ein Befehl nach dem anderen, in Reihenfolge; bis zu 100
      Ereignisse warten dahinter, darüber hinaus fällt das älteste wartende
      weg. Ein Befehl, der nach 30 s noch läuft, wird beendet{}.
      Seine Ausgabe wird verworfen, und was er laufen lässt, endet mit ihm;
      ein Fehlschlag wird
      auf der Fehlerausgabe mit Rückgabewert und der ersten Zeile seiner
      Fehlerausgabe gemeldet, ein Programm, das sich nicht starten lässt,
      einmal. Am Ende des Laufs laufen wartende Ereignisse noch bis zu 5 s;
      die Zusammenfassung zählt gelaufene, fehlgeschlagene, nicht gestartete
      Befehle und verworfene Ereignisse. Das Lesen der Schnittstelle wartet
      nie auf einen Befehl.
  zelk20ctl monitor ... --modbus [ADRESSE:]PORT
      Stellt zudem die Werte des Moduls nur lesbar über Modbus TCP bereit,
      auf PORT (502 ist der von Modbus) an ADRESSE: eine IPv4-Adresse (ohne
      Angabe 127.0.0.1; 0.0.0.0: alle Schnittstellen) oder eine IPv6-Adresse
      in Klammern ([::1]:502). Modbus kennt keine Anmeldung: wer den Port
      erreicht, liest das Modul; binden Sie nur an die Schnittstelle zum
      SPS-Netz. Jede Unit-ID, Adressen ab 0; Holding-Register (03) und
      Coils (01) spiegeln die Input-Register (04) und diskreten Eingänge (02):
        Input-Register   0-2   Spannung In1, In2, Out (0,01 V)
                         3-5   Strom In1, In2, Out (0,01 A)
                         6-8   min. Spannung In1, In2, Out (0,01 V)
                         9-11  max. Strom In1, In2, Out (0,01 A)
                         12-14 Power-Good-Grenzwerte (0,1 V)
                         15-17 Überstrom-Grenzwerte (0,1 A)
                         18    das Alarmbyte
                         19    Verbindung: 1 Rahmen kommen, 0 still oder kein Gerät
                         20    empfangene Rahmen (läuft bei 65536 über)
                         21    Sekunden seit dem letzten Rahmen (bleibt bei 65535)
        diskrete Eingänge 0-7  Alarmbit 0-7 (6 immer 0), 8 Verbindung
      Vor dem ersten Rahmen lesen 0-18 65535; eine stille Verbindung behält
      die letzten Werte (19 und Eingang 8 sagen 0). Schreiben wird abgelehnt
      (Ausnahme 01), eine Adresse hinter der Tabelle mit Ausnahme 02; Read
      Device Identification (43/14) nennt Hersteller, Produkt und Version.
      Höchstens 16 Master zugleich.
  zelk20ctl monitor --settings DATEI
      Nimmt Optionen aus DATEI, eine "Schlüssel = Wert" je Zeile (mqtt, name,
      mqtt-discovery, mqtt-ca, mqtt-password-file, csv, csv-format,
      csv-replace, csv-daily, csv-keep, lang, on-event, modbus; eine Zeile,
      die mit # beginnt, ist ein Kommentar, ein # am Anfang eines Worts im
      Wert wird abgelehnt; höchstens 64 KiB){}
  zelk20ctl read [--port P] [--save DATEI]
      Lädt die Konfiguration des Moduls und gibt sie aus; --save legt sie als
      Konfigurationsdatei ab und sagt, wo.
  zelk20ctl write DATEI [--port P] [--verify]
  zelk20ctl write --defaults [--port P] [--verify]
      Schreibt eine Konfigurationsdatei (eine fehlerhafte wird mit ihrem
      Prüfcode abgelehnt, nichts wird gesendet) oder den KORVA Standard;
      --verify lädt sie zurück und vergleicht alle zehn Bytes.
  zelk20ctl diff DATEI [--port P]
      Lädt die Konfiguration des Moduls und vergleicht sie mit einer
      Konfigurationsdatei (eine fehlerhafte wird mit ihrem Prüfcode
      abgelehnt, bevor der Port geöffnet wird): eine Zeile je Feld, das
      abweicht, mit den Worten des Parameterfensters ("Grenzwerte U[V] In1:
      Modul 20,4, Datei 21,0"), dann wie viele abweichen. Rückgabewert 0,
      wenn keines abweicht, 4, wenn eines abweicht.
  zelk20ctl ports
      Eine Zeile je Port COM1 bis COM11: das Gerät, das er erreicht (oder
      keines), und was das System darüber sagt (Hersteller, Produkt,
      Seriennummer); unter Linux auch das Programm, das ihn mit seiner
      Sperrdatei belegt, mit seiner PID.{}
  zelk20ctl report DATEI.pdf [--port P] [--minutes N]
      Der Servicebericht des Verlaufsfensters als PDF, ohne die Fenster, etwa
      {}: lädt die Konfiguration des Moduls, beobachtet N
      Minuten lang (ohne Angabe 1, höchstens 1440; auch 0.5) und schreibt
      dann Datum, Port und Gerät, Version und Fa-Nummer des Moduls, seine
      Konfiguration, die aktuellen Werte und Meldungen, den Verlauf des Laufs
      und seine Ereignisse, und sagt, wohin. Ein Ort, an den er nicht
      schreiben kann (kein solcher Ordner, ein Ordner, ein Gerät), beendet
      ihn sofort, vor dem Beobachten; die Datei wird nur durch einen ganzen
      Bericht ersetzt. Strg-C beendet das Beobachten früher, der Bericht wird
      aus dem Gekommenen geschrieben. Währenddessen zeigt ein Terminal die
      verbleibende Zeit und die aufgenommenen Rahmen; in eine Datei oder
      Pipe sagt es eine Zeile je Minute. Gezeichnet vom Programm zelk20, das
      neben zelk20ctl liegen muss.

Optionen
  --port P     COM1 bis COM11 (wie in den Fenstern, siehe ports) oder ein
               Gerätepfad; ohne Angabe COM1
  --lang de    deutsche Texte (ohne Angabe englische)
  --help       dieser Text
  --version    die Version von zelk20ctl

Laden und Schreiben werden 13-mal versucht, alle 400 ms, wie im Parameterfenster.

Rückgabewerte
  0  erledigt
  1  das Modul hat nach allen Versuchen nicht geantwortet (oder die Prüfung wich
     ab, oder monitor oder report bekam im ganzen Lauf keinen Rahmen; ein
     Bericht wird trotzdem geschrieben)
  2  falsche Eingabe: Aufruf, fehlerhafte Datei (mit ihrem Code), Datei nicht
     schreibbar (Zeilen der CSV verloren, Standardausgabe voll), ein
     Modbus-Port, der sich nicht öffnen lässt; oder zelk20 fehlt neben zelk20ctl
  3  der Port lässt sich nicht öffnen (fehlt, keine Berechtigung, belegt,
     keine serielle Schnittstelle)
  4  diff: die Konfiguration des Moduls weicht von der Datei ab
{}
)";

}  // namespace

// Returns the help for one language. The result depends on the language only through two choices:
// which template it uses, and the .in(language) lookup for every entry of help_on_this_system.
std::string help_text(Language language) {
    // Sized from help_on_this_system at compile time, so the array always has one slot per table
    // entry. The {} initializer leaves every view empty until the loop fills it.
    std::array<std::string_view, help_on_this_system.size()> words{};
    // The loop covers every index up to words.size(), so no slot stays empty. Each view points
    // into whatever .in returns, and it is used only within this call.
    for (std::size_t k = 0; k < words.size(); ++k) words[k] = help_on_this_system[k].in(language);
    // Language::german is the only value that selects the German template. Every other Language
    // value falls back to the English one, but its words are still looked up with that same
    // language value.
    return fill(language == Language::german ? german_help : english_help, words);
}

}  // namespace zelk20::cli
