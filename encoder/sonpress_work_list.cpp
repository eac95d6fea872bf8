/*
 * Turns the tool's arguments into a start mode with a source and a destination folder, and reads
 * list files into path lists. It keeps a work list sorted by a case-folding byte order while
 * treating paths that differ only in case as separate entries. Each work-list item is then sorted
 * into encode or copy by its extension, and DestinationFor builds its output path from the
 * destination folder. Extensions are taken only after the last '/', so dots in folder names never
 * count.
 */
#include "encoder/sonpress_work_list.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace encoder {
namespace {

// Windows-1252 letters fold like ASCII: 0xC0-0xDE (but 0xD7) to +0x20, and
// the three upper-case letters of the 0x80 row to their lower forms.
unsigned char foldCase(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned char>(c + 0x20);
    // 0xD7 is skipped inside the range, and bytes 0xDF and above fall through unchanged.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<unsigned char>(c + 0x20);
    // The switch pairs four bytes of the 0x80-0x9F row with fixed partners; every other byte comes
    // back as it was.
    switch (c) {
    case 0x8A:
        return 0x9A;
    case 0x8C:
        return 0x9C;
    case 0x8E:
        return 0x9E;
    case 0x9F:
        return 0xFF;
    default:
        return c;
    }
}

std::string_view extensionOf(std::string_view Path) {
    const std::size_t slash = Path.find_last_of('/');
    const std::size_t dot = Path.find_last_of('.');
    // A dot before the last slash belongs to a folder: "/card.d/show" has no extension, while
    // "a.b.mp3" gives ".mp3", dot included.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return Path.substr(dot);
}

std::string_view fileNameOf(std::string_view Path) {
    const std::size_t slash = Path.find_last_of('/');
    return slash == std::string_view::npos ? Path : Path.substr(slash + 1);
}

} // namespace

StartCommand ParseCommandLine(const std::vector<std::string>& Args) {
    StartCommand command;
    // Args excludes the program name, so two arguments are a list file and a folder. A third
    // argument must be exactly "X"; any other shape returns the Interactive default with empty
    // paths.
    if (Args.size() == 2) {
        command.Mode = StartMode::ListFile;
    } else if (Args.size() == 3 && Args[2] == "X") {
        command.Mode = StartMode::SingleFile;
    } else {
        return command;
    }
    command.Source = Args[0];
    command.Destination = WithTrailingSlash(Args[1]);
    return command;
}

std::string WithTrailingSlash(std::string Folder) {
    if (!Folder.empty() && Folder.back() != '/')
        Folder.push_back('/');
    return Folder;
}

std::vector<std::string> ReadListFile(const std::filesystem::path& File) {
    // Binary mode keeps the '\r' of CR LF lines, which the loop strips itself.
    std::ifstream in(File, std::ios::binary);
    if (!in)
        throw std::runtime_error("Cannot open file \"" + File.string() + "\".");
    std::vector<std::string> paths;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Lines holding only spaces and tabs are dropped; kept lines are not trimmed.
        if (line.find_first_not_of(" \t") != std::string::npos)
            paths.push_back(line);
    }
    // Only bad() marks a read failure; the eof and fail state left by the last getline is the
    // normal end.
    if (in.bad())
        throw std::runtime_error("Cannot read file \"" + File.string() + "\".");
    return paths;
}

int CompareText(std::string_view A, std::string_view B) {
    const std::size_t n = std::min(A.size(), B.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int a = foldCase(static_cast<unsigned char>(A[i]));
        const int b = foldCase(static_cast<unsigned char>(B[i]));
        if (a != b)
            return a - b;
    }
    // When one string is a prefix of the other, the shorter sorts first: "show" comes before
    // "show.wav".
    return A.size() < B.size() ? -1 : (A.size() > B.size() ? 1 : 0);
}

std::vector<std::string> MergeWorkList(const std::vector<std::string>& Items,
                                       const std::vector<std::string>& Added) {
    std::vector<std::string> merged;
    // Sorted as the old tool sorted (letters without regard to case), but
    // the same path only when the file system takes it for the same: on
    // this system "Show.wav" and "show.wav" are two files.
    const auto less = [](const std::string& a, const std::string& b) {
        const int text = CompareText(a, b);
        // Ties in folded order fall back to byte order, so case variants get a fixed place:
        // "Show.wav" sorts before "show.wav" because 'S' is below 's'.
        return text < 0 || (text == 0 && a < b);
    };
    for (const auto* source : {&Items, &Added}) {
        for (const std::string& path : *source) {
            // merged stays sorted by less after every insert, which lower_bound needs. An equal
            // byte string can only sit at the returned place, so one check drops duplicates,
            // including repeats within Items.
            const auto at = std::lower_bound(merged.begin(), merged.end(), path, less);
            if (at == merged.end() || *at != path)
                merged.insert(at, path);
        }
    }
    return merged;
}

ItemAction ActionFor(std::string_view Path, bool MakeMP3) {
    // && binds before ?:, and the match is case-sensitive, so "A.WAV" is copied.
    return MakeMP3 && extensionOf(Path) == ".wav" ? ItemAction::Encode : ItemAction::Copy;
}

bool IndexAfterCopy(std::string_view Destination, bool MakeMFI) {
    return MakeMFI && extensionOf(Destination) == ".mp3";
}

std::string DestinationFor(std::string_view Source, std::string_view DestFolder,
                           std::string_view NewExtension) {
    std::string name(fileNameOf(Source));
    if (!NewExtension.empty()) {
        const std::string_view ext = extensionOf(name);
        // Without an extension, ext is empty and the new one is appended: "/in/show" gives
        // "show.mp3".
        name.resize(name.size() - ext.size());
        name += NewExtension;
    }
    // DestFolder is joined as is, so it must end in "/": "/in/show.wav", "/out/" and ".mp3" give
    // "/out/show.mp3".
    return std::string(DestFolder) + name;
}

} // namespace encoder
