#!/usr/bin/env python3
"""Reference model of the fade kernels, written apart from the C++ code.

It walks a fade list over PCM bytes the way the engine's ApplyFades must:
runs between gain points, a Q16 gain stepped by an error term, 32-bit
products that clip when they overflow. The fade tests keep the numbers this
script prints as literals; run it again after changing a case and paste the
new output.

    python3 engine/tests/data/fade_model.py
"""

INT32_MIN = -(1 << 31)
INT32_MAX = (1 << 31) - 1


def wrap32(v):
    """The value as a 32-bit register holds it."""
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v & 0x80000000 else v


class Point:
    def __init__(self, position, level, left=None, right=None):
        self.position = position
        self.level = level
        self.left = level if left is None else left
        self.right = level if right is None else right


class Cursor:
    def __init__(self, position, left, right):
        self.position = position
        self.left = left
        self.right = right


def find_index(points, position):
    """First point whose position is greater; len at or above the last; -1 empty."""
    if not points:
        return -1
    if position >= points[-1].position:
        return len(points)
    for i, p in enumerate(points):
        if p.position > position:
            return i
    return len(points)


def scale16(v, g):
    product = v * g
    if product < INT32_MIN or product > INT32_MAX:
        return (32767 if v >= 0 else -32768), True
    return product >> 16, False


def scale8(b, g):
    c = b - 128
    product = (c * 256) * g
    if product < INT32_MIN or product > INT32_MAX:
        return (127 if c >= 0 else -128) + 128, True
    return (product >> 24) + 128, False


def read_sample(buf, at, bits):
    if bits == 8:
        return buf[at]
    return int.from_bytes(buf[at:at + 2], "little", signed=True)


def write_sample(buf, at, bits, v):
    if bits == 8:
        buf[at] = v
    else:
        buf[at:at + 2] = v.to_bytes(2, "little", signed=True)


def channel_run(buf, start, nbytes, bits, channels, channel, span, g0, g1):
    """One channel of one run; returns (gain reached, clipped)."""
    sample_bytes = bits // 8
    frame = sample_bytes * channels
    silence = 128 if bits == 8 else 0
    frames = nbytes // frame
    offset = start + channel * sample_bytes
    if g0 == 16384 and g1 == 16384:
        return 16384, False
    if g0 == 0 and g1 == 0:
        for k in range(frames):
            write_sample(buf, offset + k * frame, bits, silence)
        return 0, False
    length = span // frame
    if length == 0:
        # A run shorter than one frame holds no whole sample to scale; the
        # next run starts from the point's gain.
        return g1, False
    d = abs(g1 - g0)
    q, r = d // length, d % length
    s = 1 if g1 >= g0 else -1
    g = wrap32(g0 * 4)
    e = length >> 1
    clipped = False
    scale = scale8 if bits == 8 else scale16
    for k in range(frames):
        at = offset + k * frame
        v, c = scale(read_sample(buf, at, bits), g)
        write_sample(buf, at, bits, v)
        clipped |= c
        if d == 0:
            continue
        if q != 0:
            g = wrap32(g + s * q * 4)
            e -= r
            if e < 0:
                e += d
                g = wrap32(g + s * 4)
        else:
            e -= r
            if e < 0:
                e += length
                g = wrap32(g + s * 4)
    return (g & 0xFFFFFFFF) >> 2, clipped


def apply_fades(bits, channels, buf, points, cursor):
    """Scales buf (bytearray) in place; the cursor moves on. Returns clipped."""
    if bits not in (8, 16) or channels not in (1, 2):
        return False
    index = max(find_index(points, cursor.position) - 1, 0)
    remaining = len(buf)
    at = 0
    clipped = False
    while remaining > 0 and index < len(points):
        p = points[index]
        n = min(remaining, p.position - cursor.position)
        if n > 0:
            span = p.position - cursor.position
            cursor.left, c = channel_run(buf, at, n, bits, channels, 0, span, cursor.left, p.left)
            clipped |= c
            if channels == 2:
                cursor.right, c = channel_run(buf, at, n, bits, channels, 1, span, cursor.right, p.right)
                clipped |= c
            at += n
            remaining -= n
            cursor.position += n
        if cursor.position >= p.position:
            index += 1
    return clipped


def level_at(points, position):
    i = find_index(points, position)
    if i <= 0:
        return 0
    i = min(i, len(points) - 1)
    if i == 0:
        return 0
    p0, p1 = points[i - 1], points[i]
    if p1.position <= p0.position:
        return 0
    num = (p1.level - p0.level) * (position - p0.position)
    den = p1.position - p0.position
    q = abs(num) // den
    return p0.level + (q if num >= 0 else -q)


def pack16(values):
    out = bytearray()
    for v in values:
        out += v.to_bytes(2, "little", signed=True)
    return out


def unpack16(buf):
    return [int.from_bytes(buf[i:i + 2], "little", signed=True) for i in range(0, len(buf), 2)]


def fnv1a64(data):
    h = 0xCBF29CE484222325
    for b in data:
        h ^= b
        h = (h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def show(name, values):
    print(f"// {name}")
    text = ", ".join(str(v) for v in values)
    print("{" + text + "}")


def case_ramp_one_buffer():
    buf = pack16([10000] * 100)
    cursor = Cursor(0, 0, 0)
    points = [Point(0, 0), Point(200, 16384)]
    apply_fades(16, 1, buf, points, cursor)
    show("16-bit mono 0 -> 16384 over 100 frames of 10000", unpack16(buf))
    print(f"// gain reached {cursor.left}")


def case_ramp_two_buffers():
    points = [Point(0, 0), Point(200, 16384)]
    cursor = Cursor(0, 0, 0)
    first = pack16([10000] * 60)
    apply_fades(16, 1, first, points, cursor)
    print(f"// after 60 frames: position {cursor.position} gain {cursor.left}")
    second = pack16([10000] * 40)
    apply_fades(16, 1, second, points, cursor)
    show("the next 40 frames", unpack16(second))
    print(f"// gain reached {cursor.left}")


def stereo_input(frames):
    values = []
    for i in range(frames):
        values.append(1000 * (i % 7) - 3000)
        values.append(1234 - 500 * (i % 5))
    return values


def case_stereo_two_ramps():
    # Left falls 16384 -> 0 (q <> 0); right rises by 20 over 50 frames (q = 0).
    buf = pack16(stereo_input(50))
    cursor = Cursor(0, 16384, 16364)
    points = [Point(0, 16384, 16384, 16364), Point(200, 0, 0, 16384)]
    apply_fades(16, 2, buf, points, cursor)
    show("16-bit stereo, left 16384 -> 0, right 16364 -> 16384, 50 frames", unpack16(buf))
    print(f"// gains reached {cursor.left} {cursor.right}")


def case_eight_bit_stereo():
    buf = bytearray((37 * i + 11) % 256 for i in range(40))
    cursor = Cursor(0, 4096, 16384)
    points = [Point(0, 4096, 4096, 16384), Point(40, 0, 12288, 0)]
    apply_fades(8, 2, buf, points, cursor)
    show("8-bit stereo, left 4096 -> 12288, right 16384 -> 0, 20 frames", list(buf))
    print(f"// gains reached {cursor.left} {cursor.right}")


def case_three_points():
    # Unity up to byte 20, down to 0 at 40, up to 8192 at 60; bytes 60.. kept.
    buf = pack16([-20000 + 1000 * i for i in range(40)])
    cursor = Cursor(0, 16384, 16384)
    points = [Point(20, 16384), Point(40, 0), Point(60, 8192)]
    apply_fades(16, 1, buf, points, cursor)
    show("16-bit mono through three points", unpack16(buf))
    print(f"// cursor {cursor.position} gain {cursor.left}")


def case_clipping():
    buf = pack16([20000, -20000, 16383, -16384, 100])
    cursor = Cursor(0, 32768, 32768)
    clipped = apply_fades(16, 1, buf, [Point(0, 32768), Point(10, 32768)], cursor)
    show(f"16-bit at gain 2, clipped={clipped}", unpack16(buf))
    buf = bytearray([250, 6, 191, 192, 128, 65, 64])
    cursor = Cursor(0, 32768, 32768)
    clipped = apply_fades(8, 1, buf, [Point(0, 32768), Point(7, 32768)], cursor)
    show(f"8-bit at gain 2, clipped={clipped}", list(buf))


def case_sub_frame_run():
    # A point one byte after the cursor in 16-bit mono: a run of no whole frame.
    buf = pack16([1000, 2000, 3000, 4000])
    cursor = Cursor(0, 16384, 16384)
    points = [Point(1, 0), Point(9, 0)]
    apply_fades(16, 1, buf, points, cursor)
    print(f"// sub-frame run: bytes {list(buf)} cursor {cursor.position} gain {cursor.left}")


def case_level_at():
    points = [Point(0, 0), Point(100, 16384)]
    print(f"// LevelAt halfway {level_at(points, 50)}, beyond {level_at(points, 150)}")
    print(f"// LevelAt of a falling line at 1: {level_at([Point(0, 100), Point(3, 0)], 1)}")


def save_input_frames():
    """The wave the save test writes: 600 frames of 16-bit stereo."""
    values = []
    for i in range(600):
        v = ((i * 37) % 2000 - 1000) * 16
        values += [v, -v // 2]
    return values


def play_through_fades(data, points, piece_bytes):
    """16-bit stereo data read in pieces as a wave reads them, each piece
    scaled by the fades from where the last one ended."""
    cursor = Cursor(0, level_at(points, 0), level_at(points, 0))
    out = bytearray()
    for at in range(0, len(data), piece_bytes):
        piece = bytearray(data[at:at + piece_bytes])
        apply_fades(16, 2, piece, points, cursor)
        out += piece
    return out


def case_save_with_fades():
    frames = save_input_frames()
    # Cuts (100, 50) and (300, 100) leave (0, 100), (150, 150), (400, 200).
    play = []
    for start, length in ((0, 100), (150, 150), (400, 200)):
        play += frames[2 * start:2 * (start + length)]
    data = pack16(play)
    points = [
        Point(0, 8192, 8192, 8192),
        Point(600, 16384, 16384, 0),
        Point(1000, 16384, 16384, 16384),
        Point(1400, 0, 0, 20000),
        Point(1800, 16384, 16384, 16384),
    ]
    # The save reads one second at a time: 50 Hz, 4 bytes a frame.
    out = play_through_fades(data, points, 200)
    print(f"// save with fades: {len(out)} bytes, fnv1a64 0x{fnv1a64(out):016X}")
    samples = unpack16(out)
    show("samples 0..7", samples[0:8])
    show("samples 296..303 (frames 148..151)", samples[296:304])
    show("samples 892..899 (frames 446..449)", samples[892:900])


def render_input_frames():
    """The wave the render test plays: 3000 frames of 16-bit stereo."""
    values = []
    for i in range(3000):
        v = ((i * 53) % 3000 - 1500) * 20
        values += [v, -v // 3]
    return values


def play_fades_from_volume(volume, segments, sample_count, frame):
    """The play fades an enhanced wave builds: per segment its start, the
    volume points inside it and its last sample (at the level of the cut
    that follows), positions in bytes of the play list; then silence at the
    end of the file."""
    points = []
    removed = 0
    previous_end = 0
    for start, length in segments:
        end = start + length
        removed += start - previous_end
        previous_end = end
        points.append(Point((start - removed) * frame, max(level_at(volume, start), 0)))
        for p in volume:
            if start < p.position < end:
                points.append(Point((p.position - removed) * frame, max(p.level, 0)))
        points.append(Point((end - 1 - removed) * frame, max(level_at(volume, end), 0)))
    points.append(Point(sample_count * frame, 0))
    return points


def case_render_with_volume_fades():
    frames = render_input_frames()
    # Cuts (500, 300) and (1800, 200) leave (0, 500), (800, 1000), (2000, 1000).
    segments = ((0, 500), (800, 1000), (2000, 1000))
    play = []
    for start, length in segments:
        play += frames[2 * start:2 * (start + length)]
    data = pack16(play)
    volume = [Point(0, 16384), Point(400, 8000), Point(1000, 20000), Point(2500, 0),
              Point(3000, 16384)]
    points = play_fades_from_volume(volume, segments, 3000, 4)
    # The trigger pumps buffers of 1000 bytes.
    out = play_through_fades(data, points, 1000)
    print(f"// render with volume fades: {len(out)} bytes, fnv1a64 0x{fnv1a64(out):016X}")
    samples = unpack16(out)
    show("samples 996..1003 (frames 498..501)", samples[996:1004])
    show("samples 2996..3003 (frames 1498..1501)", samples[2996:3004])


def main():
    case_ramp_one_buffer()
    case_ramp_two_buffers()
    case_stereo_two_ramps()
    case_eight_bit_stereo()
    case_three_points()
    case_clipping()
    case_sub_frame_run()
    case_level_at()
    case_save_with_fades()
    case_render_with_volume_fades()


if __name__ == "__main__":
    main()
