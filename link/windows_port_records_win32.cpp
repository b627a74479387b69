// What Windows says about its serial ports: SetupAPI's "Ports (COM & LPT)"
// class, as the Device Manager shows it, and the DOS device table's COM
// names. The only file that calls SetupAPI; windows_ports.cpp makes the port
// list from these records.
#include "link/windows_ports.h"

#include <array>
#include <string>
#include <vector>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// The class's and the property's GUIDs are defined here, not linked from a library.
#include <initguid.h>
#include <devguid.h>
#include <devpkey.h>
#include <cfgmgr32.h>
#include <setupapi.h>

namespace zelk20 {
namespace {

std::string utf8(const wchar_t* text, std::size_t length) {
    if (length == 0) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), size, nullptr, nullptr);
    return out;
}

// A string up to its first terminating zero.
std::string utf8(const std::vector<wchar_t>& text) {
    std::size_t length = 0;
    while (length < text.size() && text[length] != L'\0') ++length;
    return utf8(text.data(), length);
}

// A string property of the device's registry entry (SPDRP_*); empty where it has none.
std::string registry_property(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
    DWORD type = 0;
    DWORD needed = 0;
    ::SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, nullptr, 0, &needed);
    if (needed == 0) return {};
    std::vector<wchar_t> text(needed / sizeof(wchar_t) + 1, L'\0');
    if (!::SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, reinterpret_cast<PBYTE>(text.data()),
                                             static_cast<DWORD>(text.size() * sizeof(wchar_t)), nullptr) ||
        (type != REG_SZ && type != REG_MULTI_SZ)) {
        return {};
    }
    return utf8(text);
}

// A string property of the device (DEVPKEY_*), Windows Vista on.
std::string device_property(HDEVINFO set, SP_DEVINFO_DATA& device, const DEVPROPKEY& key) {
    DEVPROPTYPE type = 0;
    DWORD needed = 0;
    ::SetupDiGetDevicePropertyW(set, &device, &key, &type, nullptr, 0, &needed, 0);
    if (needed == 0) return {};
    std::vector<wchar_t> text(needed / sizeof(wchar_t) + 1, L'\0');
    if (!::SetupDiGetDevicePropertyW(set, &device, &key, &type, reinterpret_cast<PBYTE>(text.data()),
                                     static_cast<DWORD>(text.size() * sizeof(wchar_t)), nullptr, 0) ||
        type != DEVPROP_TYPE_STRING) {
        return {};
    }
    return utf8(text);
}

std::string instance_id(HDEVINFO set, SP_DEVINFO_DATA& device) {
    std::vector<wchar_t> text(MAX_DEVICE_ID_LEN + 1, L'\0');
    if (!::SetupDiGetDeviceInstanceIdW(set, &device, text.data(), static_cast<DWORD>(text.size()), nullptr)) return {};
    return utf8(text);
}

std::string parent_instance_id(DEVINST device) {
    DEVINST parent = 0;
    if (::CM_Get_Parent(&parent, device, 0) != CR_SUCCESS) return {};
    std::vector<wchar_t> text(MAX_DEVICE_ID_LEN + 1, L'\0');
    if (::CM_Get_Device_IDW(parent, text.data(), static_cast<ULONG>(text.size()), 0) != CR_SUCCESS) return {};
    return utf8(text);
}

// "COM4": the name the port's driver gives it, in the device's hardware key.
std::string port_name(HDEVINFO set, SP_DEVINFO_DATA& device) {
    const HKEY key = ::SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) return {};
    std::vector<wchar_t> text(256, L'\0');
    DWORD size = static_cast<DWORD>((text.size() - 1) * sizeof(wchar_t));
    DWORD type = 0;
    const LSTATUS status =
        ::RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<LPBYTE>(text.data()), &size);
    ::RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_SZ ? utf8(text) : std::string();
}

std::vector<PortsClassRecord> ports_class(DWORD flags) {
    std::vector<PortsClassRecord> records;
    const HDEVINFO set = ::SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, flags);
    if (set == INVALID_HANDLE_VALUE) return records;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof(device);
    for (DWORD index = 0; ::SetupDiEnumDeviceInfo(set, index, &device); ++index) {
        PortsClassRecord record;
        record.port_name = port_name(set, device);
        record.friendly_name = registry_property(set, device, SPDRP_FRIENDLYNAME);
        record.description = registry_property(set, device, SPDRP_DEVICEDESC);
        record.bus_description = device_property(set, device, DEVPKEY_Device_BusReportedDeviceDesc);
        record.manufacturer = registry_property(set, device, SPDRP_MFG);
        record.instance_id = instance_id(set, device);
        record.parent_instance_id = parent_instance_id(device.DevInst);
        records.push_back(std::move(record));
    }
    ::SetupDiDestroyDeviceInfoList(set);
    return records;
}

// COM1 to COM255 as the DOS device table holds them (QueryDosDevice of each
// name: the whole table can be larger than any buffer one would guess).
std::vector<DosComName> dos_com_names() {
    std::vector<DosComName> names;
    std::array<wchar_t, 1024> target{};
    for (int number = 1; number <= 255; ++number) {
        const std::wstring name = L"COM" + std::to_wstring(number);
        const DWORD length = ::QueryDosDeviceW(name.c_str(), target.data(), static_cast<DWORD>(target.size()));
        if (length == 0) continue;
        std::size_t end = 0;
        while (end < length && target[end] != L'\0') ++end;
        names.push_back({.name = "COM" + std::to_string(number), .target = utf8(target.data(), end)});
    }
    return names;
}

}  // namespace

WindowsPortRecords windows_port_records() {
    WindowsPortRecords records;
    // Every device the class has held, then which of them are there now.
    records.ports_class = ports_class(0);
    const std::vector<PortsClassRecord> present = ports_class(DIGCF_PRESENT);
    for (PortsClassRecord& record : records.ports_class) {
        for (const PortsClassRecord& now : present) {
            if (now.instance_id == record.instance_id) record.present = true;
        }
    }
    records.dos_names = dos_com_names();
    return records;
}

}  // namespace zelk20
