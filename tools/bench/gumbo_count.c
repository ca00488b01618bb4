/* The benchmark's libgumbo peer of `lorvasil-headless tree --count FILE`:
 * reads the file, parses it with gumbo and prints the counts of the tree
 * it made, `elements E texts T attributes A`.  Built by ./bench only. */
#include <gumbo.h>
#include <stdio.h>
#include <stdlib.h>

static void Count(const GumboNode* root, long* elements, long* texts, long* attributes) {
  /* An explicit stack, so no depth of tree can exhaust the call stack. */
  size_t size = 64, top = 0;
  const GumboNode** stack = malloc(size * sizeof *stack);
  if (!stack) exit(1);
  stack[top++] = root;
  while (top > 0) {
    const GumboNode* node = stack[--top];
    if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
      const GumboElement* element = &node->v.element;
      ++*elements;
      *attributes += (long)element->attributes.length;
      for (unsigned int i = 0; i < element->children.length; ++i) {
        if (top == size) {
          size *= 2;
          stack = realloc(stack, size * sizeof *stack);
          if (!stack) exit(1);
        }
        stack[top++] = element->children.data[i];
      }
    } else if (node->type != GUMBO_NODE_COMMENT && node->type != GUMBO_NODE_DOCUMENT) {
      ++*texts;
    }
  }
  free(stack);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: gumbo-count FILE\n");
    return 2;
  }
  FILE* file = fopen(argv[1], "rb");
  if (!file) {
    fprintf(stderr, "gumbo-count: cannot read %s\n", argv[1]);
    return 1;
  }
  size_t size = 0, room = 1 << 16, n;
  char* text = malloc(room);
  while (text && (n = fread(text + size, 1, room - size, file)) > 0) {
    size += n;
    if (size == room) text = realloc(text, room *= 2);
  }
  fclose(file);
  if (!text) return 1;
  GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, text, size);
  long elements = 0, texts = 0, attributes = 0;
  Count(output->root, &elements, &texts, &attributes);
  printf("elements %ld texts %ld attributes %ld\n", elements, texts, attributes);
  gumbo_destroy_output(&kGumboDefaultOptions, output);
  free(text);
  return 0;
}
