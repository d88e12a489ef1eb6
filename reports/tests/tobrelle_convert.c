/* Loads the conversion library the way its callers do and converts one
 * archive: tobrelle_convert <library> <archive>. Prints the result, and the
 * C locale before and after the call, one per line; exits 0 when the call
 * was made. */
#include <dlfcn.h>
#include <locale.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

typedef int32_t (*TConvert)(const char *);

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: tobrelle_convert <library> <archive>\n");
        return 64;
    }
    void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "dlopen: %s\n", dlerror());
        return 65;
    }
    TConvert convert;
    /* POSIX's way from dlsym's object pointer to a function pointer. */
    *(void **)&convert = dlsym(library, "ConvertRBArchiveToPDF");
    if (convert == NULL) {
        fprintf(stderr, "dlsym: %s\n", dlerror());
        return 66;
    }
    char before[512];
    snprintf(before, sizeof before, "%s", setlocale(LC_ALL, NULL));
    int32_t result = convert(argv[2]);
    printf("result %d\n", (int)result);
    printf("locale before %s\n", before);
    printf("locale after %s\n", setlocale(LC_ALL, NULL));
    return 0;
}
