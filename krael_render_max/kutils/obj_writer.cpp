/*
 * Gathers quads in memory and writes them in one pass: the vertices, the optional zero vectors,
 * then the faces that refer to both by number. Quads share no corners, so the numbers follow from
 * position alone. A quad that could not be stored clears complete_ for good, which makes write
 * return false.
 */
#include "kutils/obj_writer.h"

#include <charconv>

namespace KUtils {

namespace {

/// Six decimals as with "%f", but with a '.' whatever the host's locale.
void writeVector(std::FILE* file, const char* keyword, const Vector& vector)
{
    std::fputs(keyword, file);
    for (const float value : {vector.x, vector.y, vector.z}) {
        char text[64];
        // The longest float needs 47 characters: a sign, 39 digits, the point and six decimals.
        // to_chars adds no terminator, hence the explicit length below.
        const char* const end = std::to_chars(text, std::end(text), value, std::chars_format::fixed, 6).ptr;
        std::fprintf(file, " %.*s", int(end - text), text);
    }
    std::fputc('\n', file);
}

void writeZeroVectors(std::FILE* file, const char* heading, const char* keyword, int count)
{
    std::fputs(heading, file);
    for (int i = 0; i < count; ++i)
        writeVector(file, keyword, {});
}

} // namespace

ObjWriter::ObjWriter(bool withTextureCoordinates, bool withNormals)
    : withTextureCoordinates_(withTextureCoordinates), withNormals_(withNormals)
{}

void ObjWriter::addQuad(const Quad& corners)
{
    complete_ &= quads_.append(corners);
}

void ObjWriter::addBox(const Box& box)
{
    // In the numbering of Box::corner.
    constexpr int kFaces[6][4] = {{0, 1, 5, 4}, {1, 3, 7, 5}, {3, 2, 6, 7}, {2, 0, 4, 6}, {4, 5, 7, 6}, {0, 2, 3, 1}};
    const Box spanned = {box.pmin, box.pmin + box.size()};
    // Neighbouring faces walk their common edge in opposite directions, such as 0 to 1 in the
    // first and 1 to 0 in the last. Reversing one row would turn that face inside out.
    for (const auto& [a, b, c, d] : kFaces)
        addQuad({spanned.corner(a), spanned.corner(b), spanned.corner(c), spanned.corner(d)});
}

bool ObjWriter::write(std::FILE* file) const
{
    const int cornerCount = 4 * quads_.count();

    std::fputs("# Vertices\n", file);
    for (const Quad& quad : quads_) {
        for (const Vector& corner : quad)
            writeVector(file, "v", corner);
    }
    if (withTextureCoordinates_)
        writeZeroVectors(file, "# UVs\n", "vt", cornerCount);
    if (withNormals_)
        writeZeroVectors(file, "# Normals\n", "vn", cornerCount);

    std::fputs("# Faces\n# Quad Faces\n", file);
    // Numbers in the format start at 1, so the second quad is 5 6 7 8.
    for (int first = 1; first <= cornerCount; first += 4) {
        std::fputc('f', file);
        for (int corner = first; corner < first + 4; ++corner)
            writeCorner(file, corner);
        std::fputc('\n', file);
    }
    // Flushing first brings out the errors of writes that were still buffered.
    return complete_ && std::fflush(file) == 0 && !std::ferror(file);
}

void ObjWriter::writeCorner(std::FILE* file, int number) const
{
    // Corner 5 becomes 5, 5/5, 5//5 or 5/5/5, depending on the flags.
    std::fprintf(file, " %d", number);
    if (withTextureCoordinates_)
        std::fprintf(file, "/%d", number);
    if (withNormals_)
        std::fprintf(file, withTextureCoordinates_ ? "/%d" : "//%d", number);
}

} // namespace KUtils
