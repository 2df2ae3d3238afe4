#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Pillow's and OpenCV's side of bench/peers.sh (Debian's python3-pil and python3-opencv):
# the same jobs as quorrel_peer, timed in this process, printed as "name value" lines
# (milliseconds, medians of the repetitions).
#
#   peer_python.py LIB stretch FILE REPS       LIB: pillow or opencv
#   peer_python.py LIB decode FILE REPS
#   peer_python.py LIB savepng IN OUT REPS
#   peer_python.py pillow batch OUTDIR FILE...  the band job on every file, two at a time
import os
import statistics
import sys
import time


def timed(reps, work):
    times = []
    for _ in range(reps):
        start = time.perf_counter()
        work()
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)


def new_rows(rows):
    # Rounded half to even, as Quorrel rounds the band's new height.
    return round(rows * 90 / 100)


def pillow_stretch(image):
    from PIL import Image
    width, height = image.size
    top, bottom = height // 4, height * 3 // 4
    rows = new_rows(bottom - top)
    band = image.crop((0, top, width, bottom)).resize((width, rows), Image.BICUBIC)
    out = Image.new(image.mode, (width, height - (bottom - top) + rows))
    out.paste(image.crop((0, 0, width, top)), (0, 0))
    out.paste(band, (0, top))
    out.paste(image.crop((0, bottom, width, height)), (0, top + rows))
    return out


def pillow_job(paths):
    source, target = paths
    from PIL import Image
    with Image.open(source) as image:
        pillow_stretch(image.convert("RGB")).save(target, "JPEG", quality=90)


def opencv_stretch(cv2, numpy, image):
    height, width = image.shape[:2]
    top, bottom = height // 4, height * 3 // 4
    rows = new_rows(bottom - top)
    out = numpy.empty((height - (bottom - top) + rows, width, 3), numpy.uint8)
    out[:top] = image[:top]
    out[top + rows:] = image[bottom:]
    out[top:top + rows] = cv2.resize(image[top:bottom], (width, rows), interpolation=cv2.INTER_CUBIC)
    return out


def main(argv):
    library, command = argv[1], argv[2]
    if library == "pillow":
        from PIL import Image
        if command == "batch":
            from multiprocessing import Pool
            out_dir = argv[3]
            jobs = [(p, os.path.join(out_dir, os.path.basename(p))) for p in argv[4:]]
            with Pool(2) as pool:
                pool.map(pillow_job, jobs)
            return 0
        reps = int(argv[-1])

        def load(path):
            with Image.open(path) as image:
                image.load()
                return image.convert("RGB") if image.mode != "RGB" else image.copy()

        if command == "stretch":
            image = load(argv[3])
            print("steady %.2f" % timed(reps, lambda: pillow_stretch(image)))
        elif command == "decode":
            print("decode %.2f" % timed(reps, lambda: load(argv[3])))
        elif command == "savepng":
            image = load(argv[3])
            print("save %.2f" % timed(reps, lambda: image.save(argv[4], "PNG")))
            print("bytes %d" % os.path.getsize(argv[4]))
        return 0
    if library == "opencv":
        import cv2
        import numpy
        cv2.setNumThreads(2)
        reps = int(argv[-1])
        if command == "stretch":
            image = cv2.imread(argv[3], cv2.IMREAD_COLOR)
            print("steady %.2f" % timed(reps, lambda: opencv_stretch(cv2, numpy, image)))
        elif command == "decode":
            print("decode %.2f" % timed(reps, lambda: cv2.imread(argv[3], cv2.IMREAD_COLOR)))
        elif command == "savepng":
            image = cv2.imread(argv[3], cv2.IMREAD_COLOR)
            print("save %.2f" % timed(reps, lambda: cv2.imwrite(argv[4], image)))
            print("bytes %d" % os.path.getsize(argv[4]))
        return 0
    print("unknown library " + library, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
