/*
 * Cuts a buffer into physical lines at LF, then cuts any line over the limit into pieces. No byte
 * is dropped, so the pieces joined in order give back the input.
 */
#include "tools/langtool/language_lines.h"

#include "messages/language_file.h"

namespace langtool {

std::vector<ReadLine> readLines(const std::string& bytes) {
    std::vector<ReadLine> lines;
    size_t start = 0;
    for (int fileLine = 1; start < bytes.size(); ++fileLine) {
        size_t end = bytes.find('\n', start);
        end = end == std::string::npos ? bytes.size() : end + 1;
        // The LF counts: at a limit of 99, 99 characters plus LF give a full piece and a lone LF.
        const bool split = end - start > size_t{kLongestLinePiece};
        for (size_t piece = start; piece < end; piece += kLongestLinePiece) {
            size_t length = std::min(end - piece, size_t{kLongestLinePiece});
            lines.push_back({bytes.substr(piece, length), fileLine, split});
        }
        start = end;
    }
    return lines;
}

}  // namespace langtool
