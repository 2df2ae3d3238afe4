/* SPDX-License-Identifier: MIT
 * libvips's side of bench/peers.sh, built by it against libvips-dev: the same jobs as
 * quorrel_peer, timed in this process on two threads (vips_concurrency_set), printed as
 * "name value" lines (milliseconds, medians of the repetitions). The operation cache is off,
 * so that every repetition does the work again.
 *
 *   peer_vips stretch FILE REPS
 *   peer_vips decode FILE REPS
 *   peer_vips savepng IN OUT REPS
 *   peer_vips batch OUTDIR FILE...
 */
#include <vips/vips.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

static double now_ms(void)
{
    return (double) g_get_monotonic_time() / 1000.0;
}

static int by_value(const void *a, const void *b)
{
    const double x = *(const double *) a, y = *(const double *) b;
    return x < y ? -1 : x > y;
}

static double median(double *times, int n)
{
    qsort(times, (size_t) n, sizeof *times, by_value);
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

/* The whole picture decoded into memory. */
static VipsImage *load(const char *path)
{
    VipsImage *file = vips_image_new_from_file(path, NULL);
    if (!file)
        return NULL;
    VipsImage *memory = vips_image_copy_memory(file);
    g_object_unref(file);
    return memory;
}

/* Rows height/4 to 3*height/4 resampled (bicubic) to 90 %, joined with the rows above and
 * below, the result made in memory. */
static VipsImage *stretch(VipsImage *in)
{
    const int width = in->Xsize, height = in->Ysize;
    const int top = height / 4, bottom = height * 3 / 4;
    VipsImage *parts[3] = { NULL, NULL, NULL }, *band = NULL, *joined = NULL, *out = NULL;
    if (vips_extract_area(in, &parts[0], 0, 0, width, top, NULL)
        || vips_extract_area(in, &band, 0, top, width, bottom - top, NULL)
        || vips_resize(band, &parts[1], 1.0, "vscale", 0.9, "kernel", VIPS_KERNEL_CUBIC, NULL)
        || vips_extract_area(in, &parts[2], 0, bottom, width, height - bottom, NULL)
        || vips_arrayjoin(parts, &joined, 3, "across", 1, NULL))
        vips_error_exit("stretch");
    out = vips_image_copy_memory(joined);
    g_object_unref(joined);
    g_object_unref(band);
    for (int i = 0; i < 3; ++i)
        g_object_unref(parts[i]);
    return out;
}

int main(int argc, char **argv)
{
    if (VIPS_INIT(argv[0]))
        vips_error_exit(NULL);
    vips_concurrency_set(2);
    vips_cache_set_max(0);
    if (argc < 3) {
        fprintf(stderr, "usage: peer_vips stretch|decode FILE REPS | savepng IN OUT REPS | batch OUTDIR FILE...\n");
        return 2;
    }
    const char *command = argv[1];
    if (!strcmp(command, "batch")) {
        for (int i = 3; i < argc; ++i) {
            VipsImage *in = vips_image_new_from_file(argv[i], NULL);
            if (!in)
                vips_error_exit(NULL);
            VipsImage *out = stretch(in);
            const char *name = strrchr(argv[i], '/');
            char *target = g_strdup_printf("%s/%s", argv[2], name ? name + 1 : argv[i]);
            if (vips_jpegsave(out, target, "Q", 90, NULL))
                vips_error_exit(NULL);
            g_free(target);
            g_object_unref(out);
            g_object_unref(in);
        }
        return 0;
    }
    const int reps = atoi(argv[argc - 1]) > 0 ? atoi(argv[argc - 1]) : 1;
    double *times = calloc((size_t) reps, sizeof *times);
    VipsImage *picture = strcmp(command, "decode") ? load(argv[2]) : NULL;
    if (strcmp(command, "decode") && !picture)
        vips_error_exit(NULL);
    for (int i = 0; i < reps; ++i) {
        const double start = now_ms();
        if (!strcmp(command, "decode")) {
            VipsImage *image = load(argv[2]);
            if (!image)
                vips_error_exit(NULL);
            times[i] = now_ms() - start;
            g_object_unref(image);
        } else if (!strcmp(command, "stretch")) {
            VipsImage *out = stretch(picture);
            times[i] = now_ms() - start;
            g_object_unref(out);
        } else if (!strcmp(command, "savepng") && argc == 5) {
            if (vips_pngsave(picture, argv[3], NULL))
                vips_error_exit(NULL);
            times[i] = now_ms() - start;
        } else {
            fprintf(stderr, "peer_vips: unknown command %s\n", command);
            return 2;
        }
    }
    printf("%s %.2f\n", !strcmp(command, "savepng") ? "save" : !strcmp(command, "decode") ? "decode" : "steady",
        median(times, reps));
    if (!strcmp(command, "savepng")) {
        struct stat info;
        if (stat(argv[3], &info) == 0)
            printf("bytes %lld\n", (long long) info.st_size);
    }
    free(times);
    return 0;
}
