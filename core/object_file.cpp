// The object file's header and source path: creating a file and opening one.
#include <cstdio>

#include "core/binio.h"
#include "core/context.h"
#include "core/files.h"
#include "core/host.h"
#include "core/memory.h"
#include "core/object_file.h"
#include "core/staged_file.h"

namespace tarn {

namespace {

void report(const std::string& text) {
    if (CoreHost* host = core().host)
        host->print_error(text);
    else
        std::printf("Error %s\n", text.c_str());
}

}  // namespace

// The switch lists the exceptions, so a kind added to the enum counts as a symbol until it is
// entered here. read_symbol rejects a record whose kind gives false.
bool written_as_symbol(int kind) {
    switch (kind) {
    case kind_unresolved:
    case kind_selected_name:
    case kind_indexed_name:
    case kind_slice_name:
    case kind_attribute_name:
    case kind_disconnect_spec:
    case kind_aggregate:
    case kind_call:
    case tag_decl_cell:
    case tag_interface_item:
    case tag_end_declarations:
    case kind_placeholder: return false;
    default: return true;
    }
}

bool write_object_header(std::FILE* out, const std::string& source_path) {
    // The positions are the format: magic in bytes 0 to 4, version in 5, language in 6.
    // open_object tests the same indexes.
    unsigned char header[object_header_size] = {
        object_magic[0],
        object_magic[1],
        object_magic[2],
        object_magic[3],
        object_magic[4],
        object_version,
        core().vhdl93_mode ? object_lang_vhdl93 : object_lang_vhdl87};
    // The + 1 writes the closing NUL, which is how open_object finds the end of the path: "a.vhd"
    // takes 6 bytes.
    return std::fwrite(header, 1, sizeof header, out) == sizeof header &&
           std::fwrite(source_path.c_str(), 1, source_path.size() + 1, out) ==
               source_path.size() + 1;
}

std::FILE* create_object(const std::string& output_path, const std::string& source_path) {
    // Never truncate the source itself.
    if (writes_to(output_path, source_path)) return nullptr;
    std::FILE* out = std::fopen(output_path.c_str(), "wb");
    if (!out) return nullptr;
    // A partly written header would leave a file that open_object rejects, so it is closed and
    // removed.
    if (!write_object_header(out, source_path)) {
        std::fclose(out);
        std::remove(output_path.c_str());
        return nullptr;
    }
    return out;
}

std::FILE* open_object(const std::string& name, std::string& source_path, std::string* found) {
    std::FILE* in = search_open(name, "rb", found, opened_files::regular_only);
    if (!in) return nullptr;
    // Once the stream is open, each failure leaves through here, so that it is closed exactly
    // once.
    auto reject = [in](const std::string& message) -> std::FILE* {
        std::fclose(in);
        report(message);
        return nullptr;
    };
    const std::string invalid = "C0179 : Invalid object file";

    unsigned char header[object_header_size];
    std::size_t got = std::fread(header, 1, sizeof header, in);
    // The test of got comes first: with a 3-byte file, index 3 fails before an unread byte is
    // compared.
    for (std::size_t i = 0; i < sizeof object_magic; ++i)
        if (i >= got || header[i] != object_magic[i]) return reject(invalid);
    if (got < sizeof header) return reject(invalid);
    if (header[5] != object_version)
        return reject(format_message(
            "C0180 : Incompatible object file %s (recompile with new version)", name.c_str()));
    // The check is one-way: a VHDL'87 object loads in either mode.
    if (!core().vhdl93_mode && header[6] == object_lang_vhdl93)
        return reject("C0181 : Can not load VHDL'93 object file in VHDL'87 mode");

    source_path.clear();
    for (;;) {
        int c = std::getc(in);
        if (c == EOF) return reject(invalid);
        if (c == '\0') break;
        // Tested before the append, so a path of exactly max_stored_text characters still passes
        // if its NUL follows.
        if (source_path.size() == max_stored_text) return reject(invalid);
        source_path.push_back(static_cast<char>(c));
    }
    return in;
}

}  // namespace tarn
