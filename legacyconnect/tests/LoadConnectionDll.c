/* Loads a connection library the way the programs outside the system do and
 * calls one of its functions:
 *   LoadConnectionDll <library> DisconnectSites|ConnectSites <user> <password> <host> <port> <state file>
 * Prints the answer on one line; exits 0 when the call was made. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

typedef const char *(*TSitesFunction)(const char *, const char *, const char *, uint16_t, const char *);

int main(int argc, char **argv)
{
    if (argc != 8) {
        fprintf(stderr, "usage: LoadConnectionDll <library> <function> <user> <password> <host> <port> <state file>\n");
        return 64;
    }
    void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "dlopen: %s\n", dlerror());
        return 65;
    }
    TSitesFunction function;
    /* POSIX's way from dlsym's object pointer to a function pointer. */
    *(void **)&function = dlsym(library, argv[2]);
    if (function == NULL) {
        fprintf(stderr, "dlsym: %s\n", dlerror());
        return 66;
    }
    printf("%s\n", function(argv[3], argv[4], argv[5], (uint16_t)atoi(argv[6]), argv[7]));
    return 0;
}
