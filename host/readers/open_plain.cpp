#include "host/readers/plain_file.h"

#include <stdexcept>

std::unique_ptr<Readers::GridFile> Readers::openGridFile(const char* path)
{
    if (std::unique_ptr<GridFile> file = openPlainFile(path))
        return file;
    throw std::runtime_error("not a file of the plain format");
}
