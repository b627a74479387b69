#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

// What the Linux port list makes of the texts it reads from sysfs, as pure
// functions: a USB device chooses its own maker, product and serial number,
// and whatever it chooses must neither break the list nor lead a name it
// makes out of its folder.
namespace zelk20 {

// An attribute file's value: its first line without the line end and trailing blanks.
std::string attribute_line(std::string_view text);

// "ttyUSB10" as ("ttyUSB", 10, "ttyUSB10"), so that ttyUSB2 comes before
// ttyUSB10; the number is -1 where the name ends in none.
std::tuple<std::string_view, long, std::string_view> name_order(std::string_view name);
// The numbers in "1-1.4", for ordering USB sockets as numbers.
std::vector<long> numbers_in(std::string_view text);
// A UART type attribute: none when it is empty, 0 (no UART we know) when it is no number.
std::optional<int> uart_type_number(std::string_view text);

// A USB string as udev puts it into a link name: runs of white space as one
// '_', and every character a device node name may not hold as '_'.
std::string udev_safe(std::string_view text);

// What udev's usb_id takes from sysfs for an adapter's names.
struct UsbNames {
    std::string vendor_id;
    std::string product_id;
    std::string manufacturer;
    std::string product;
    std::string serial;
    std::string interface_number;  // "00"
    std::string port_number;       // a USB-serial driver's port on its interface; empty for CDC-ACM
};
// The name udev gives the adapter in /dev/serial/by-id:
// usb-<maker or vendor id>_<product or product id>[_<serial>]-if<NN>[-port<N>].
// Every part as udev_safe makes it, so that the name is one name in that folder.
std::string by_id_name(const UsbNames& usb);

}  // namespace zelk20
