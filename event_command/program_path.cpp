#include "event_command/program_path.h"

#include "event_command/program_path_system.h"

namespace zelk20 {

ProgramPath program_path(std::string_view program) {
    if (program.empty()) return {.path = {}, .fault = ProgramFault::empty, .reason = {}};
    const std::string name = program_system::file_name(program);
    if (program_system::has_folder(program)) return program_system::checked(name);
    // The first that can run wins; if none can, the first that is there but
    // cannot run says why, rather than "not found".
    const program_system::SearchFolders search = program_system::search_folders();
    ProgramPath first_refused;
    for (const std::string& folder : search.folders) {
        ProgramPath candidate = program_system::checked(program_system::in_folder(folder, name));
        if (candidate.fault == ProgramFault::none) return candidate;
        if (candidate.fault != ProgramFault::missing && first_refused.fault == ProgramFault::none) {
            first_refused = std::move(candidate);
        }
    }
    if (first_refused.fault != ProgramFault::none) return first_refused;
    return {.path = {}, .fault = ProgramFault::not_found, .reason = search.text};
}

}  // namespace zelk20
