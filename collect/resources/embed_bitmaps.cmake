# Turns the bitmap files DIRECTORY/layout-<id>.bmp into a C++ source that
# defines their bytes and find_bitmap_resource. Run as
#   cmake -DOUTPUT=file.cpp -DDIRECTORY=dir -DIDS=8500,8501,8502 -P embed_bitmaps.cmake
set(arrays "")
set(entries "")
string(REPLACE "," ";" ids "${IDS}")
foreach(id IN LISTS ids)
  set(file "${DIRECTORY}/layout-${id}.bmp")
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "constexpr std::uint8_t bitmap_${id}[] = {\n    ${bytes}\n};\n\n")
  string(APPEND entries "    {${id}, bitmap_${id}},\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Generated from the bitmap files by embed_bitmaps.cmake; do not edit.
#include \"collect/resources/bitmap_resources.h\"

namespace gathra {
namespace {

${arrays}struct BitmapResource {
  std::uint16_t id;
  std::span<const std::uint8_t> bytes;
};

constexpr BitmapResource bitmap_resources[] = {
${entries}};

}  // namespace

std::span<const std::uint8_t> find_bitmap_resource(std::uint16_t id) {
  for (const BitmapResource& r : bitmap_resources) {
    if (r.id == id) return r.bytes;
  }
  return {};
}

}  // namespace gathra
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
