/* FreeType's system layer in the firmware image: memory from the C
   library's pool allocator; no streams over files, since fonts come from
   memory (FT_New_Memory_Face or a caller's own stream). */
#include <ft2build.h>
#include FT_CONFIG_CONFIG_H
#include <freetype/internal/ftdebug.h>
#include <freetype/internal/ftstream.h>
#include <freetype/ftsystem.h>
#include <freetype/fterrors.h>
#include <freetype/fttypes.h>

#include <stdlib.h>

static void *ft_alloc(FT_Memory memory, long size) {
  (void)memory;
  return malloc((size_t)size);
}

static void *ft_realloc(FT_Memory memory, long cur_size, long new_size, void *block) {
  (void)memory;
  (void)cur_size;
  return realloc(block, (size_t)new_size);
}

static void ft_free(FT_Memory memory, void *block) {
  (void)memory;
  free(block);
}

FT_BASE_DEF(FT_Error) FT_Stream_Open(FT_Stream stream, const char *filepathname) {
  (void)filepathname;
  if (!stream) return FT_THROW(Invalid_Stream_Handle);
  stream->descriptor.pointer = NULL;
  stream->pathname.pointer = NULL;
  stream->base = NULL;
  stream->pos = 0;
  stream->size = 0;
  stream->read = NULL;
  stream->close = NULL;
  return FT_THROW(Cannot_Open_Resource);
}

FT_BASE_DEF(FT_Memory) FT_New_Memory(void) {
  FT_Memory memory = (FT_Memory)malloc(sizeof(*memory));
  if (memory) {
    memory->user = NULL;
    memory->alloc = ft_alloc;
    memory->realloc = ft_realloc;
    memory->free = ft_free;
  }
  return memory;
}

FT_BASE_DEF(void) FT_Done_Memory(FT_Memory memory) { free(memory); }
