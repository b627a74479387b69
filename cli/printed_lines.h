#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "link/port_holder.h"
#include "link/port_list.h"
#include "link/serial_port.h"
#include "link/status_frame.h"
#include "parameter/line_messages.h"
#include "parameter/window_fields.h"
#include "report/report_words.h"
#include "texts/text_sets.h"

// What zelk20ctl prints and logs, as pure functions of what the module sent.
namespace zelk20::cli {

// One line for an accepted status frame: per channel (In1, In2, Out) the
// texts of its six value labels, then the captions of the lit lamps.
//   In1: 24,1 Vdc 2,35 Adc min 23,9 Vdc max 2,50 Adc [20,4 Vdc] [20,0 Adc] | In2: ... | Out: ... | hardware fault
std::string status_line(const StatusDisplay& display, Language language);
// The same, appended to `line`: the monitor keeps one line for all its frames.
void append_status_line(std::string& line, const StatusDisplay& display, Language language);

using report::port_place;

// A loaded configuration, readably, one item per line, the version and the Fa number last.
std::string configuration_text(const ReadAnswer& answer, Language language);

// Why `port` (opened as `device`) could not be opened. A device that is no
// serial port is said as such: "COM3: /dev/ttyS2 is not a serial port (...)",
// or "/tmp/x is not a serial port (...)" where the port is the path itself.
std::string port_failure_text(std::string_view port, std::string_view device, OpenFailure failure,
                              std::string_view system_text, Language language);

// What `port` (COM1 to COM11) reaches, as zelk20ctl ports shows it, and
// the program that holds it, if one does:
//   COM2   /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0 (ttyUSB0): FTDI, FT232R USB UART, A1B2C3
//   COM3   /dev/ttyS2; in use by minicom (PID 4711)
//   COM4   USB Serial Port (FTDI, A1B2C3)        (Windows)
//   COM5   no device
std::string port_line(std::string_view port, const PortTarget& target, const std::optional<PortHolder>& holder,
                      Language language);
// A USB adapter that Windows numbered above COM11 (ports_out_of_reach()),
// after the eleven lines of zelk20ctl ports, with the advice:
//   COM14  USB Serial Port (FTDI, A1B2C3) cannot be picked here: give it a COM port number up to COM11 in ...
std::string out_of_reach_line(const SystemPort& port, Language language);

// The ten bytes as the configuration file writes them: "CC CC CC C8 ...".
std::string hex_bytes(const ParameterSet& set);

}  // namespace zelk20::cli
