# Draws the timeline CSV of `box_harness timeline` (lane,kind,start_ms,end_ms,text) as an
# SVG picture: two lanes on one time axis, each box a bar from when it appears to when
# it is answered, labelled with its text; the count and the worker's work as thin bars;
# the process's end as a line. Plain SVG, no fonts or scripts fetched from anywhere.
# Usage: awk -v file=NAME -v bytes=SIZE [-v note=TEXT] -f timeline_svg.awk timeline.csv > timeline.svg
#   NAME and SIZE (in bytes) name the data file in the title; TEXT, when given, is added
#   to the line under it (where the run was made, say).
function escape(s) {
  gsub(/&/, "\\&amp;", s); gsub(/</, "\\&lt;", s); gsub(/>/, "\\&gt;", s); gsub(/"/, "\\&quot;", s)
  return s
}
function x(ms) { return sprintf("%.1f", left + ms * scale) }
function size_text(b) {
  if (b < 10000) return sprintf("%d bytes", b)
  if (b < 10000000) return sprintf("%.0f kB", b / 1000)
  return sprintf("%.0f MB", b / 1000000)
}
# A label at the start of its bar, or ending at the bar's end where it would run off.
function label_at(i, y, colour, s) {
  if (left + start[i] * scale + length(text[i]) * 6.8 > width - 4)
    printf "<text x=\"%s\" y=\"%d\" text-anchor=\"end\" fill=\"%s\">%s</text>\n", x(stop[i]), y, colour, s
  else
    printf "<text x=\"%s\" y=\"%d\" fill=\"%s\">%s</text>\n", x(start[i]), y, colour, s
}
# One entry of the legend at lx, which moves on past it.
function legend_mark(d, paint, words) {
  printf "<path d=\"%s\" %s/>\n", d, paint
  printf "<text x=\"%d\" y=\"%d\">%s</text>\n", lx + 22, legend_y + 2, words
  lx += 22 + length(words) * 6.4 + 24
}
BEGIN {
  FS = ","
  width = 960; left = 120; right = 40; top = 40
  lane_y["main"] = 110; lane_y["worker"] = 220
  lane_name["main"] = "main thread"; lane_name["worker"] = "worker"
  axis_y = 290; legend_y = 336; height = 356
}
NR == 1 { next }
{
  n++
  lane[n] = $1; kind[n] = $2; start[n] = $3 + 0; stop[n] = $4 + 0
  t = $0
  for (k = 1; k <= 4; k++) sub(/^[^,]*,/, "", t)
  sub(/^"/, "", t); sub(/"$/, "", t); gsub(/""/, "\"", t)
  text[n] = t
  if (stop[n] > last) last = stop[n]
  if ($2 == "count") count_ms = stop[n] - start[n]
  if ($2 == "work") work_ms = stop[n] - start[n]
}
END {
  if (n == 0) { print "timeline_svg.awk: no events" > "/dev/stderr"; exit 1 }
  scale = (width - left - right) / (last > 0 ? last : 1)
  printf "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" font-family=\"sans-serif\" font-size=\"12\">\n", width, height, width, height
  printf "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n"
  title = file == "" ? "A run of the program" : "A run on " escape(file) (bytes == "" ? "" : " (" size_text(bytes + 0) ")")
  printf "<text x=\"%d\" y=\"24\" font-size=\"14\" font-weight=\"bold\">%s, in milliseconds from the program's start</text>\n", left, title
  subtitle = sprintf("The count took %d ms, the worker's reading and adding up %d ms.", count_ms, work_ms)
  if (note != "") subtitle = subtitle " " escape(note)
  printf "<text x=\"%d\" y=\"42\">%s</text>\n", left, subtitle
  for (l in lane_y) {
    printf "<text x=\"10\" y=\"%d\" font-weight=\"bold\">%s</text>\n", lane_y[l] + 4, lane_name[l]
    printf "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"#cccccc\"/>\n", left, lane_y[l], width - right, lane_y[l]
  }
  # The axis, with a tick every step that gives about ten of them.
  split("10 20 50 100 200 250 500 1000 2000 5000 10000 20000 50000", steps, " ")
  for (i = 1; i in steps; i++) { step = steps[i]; if (last / step <= 12) break }
  printf "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"black\"/>\n", left, axis_y, width - right, axis_y
  for (ms = 0; ms <= last; ms += step) {
    printf "<line x1=\"%s\" y1=\"%d\" x2=\"%s\" y2=\"%d\" stroke=\"black\"/>\n", x(ms), axis_y, x(ms), axis_y + 5
    printf "<text x=\"%s\" y=\"%d\" text-anchor=\"middle\">%d ms</text>\n", x(ms), axis_y + 18, ms
  }
  for (i = 1; i <= n; i++) {
    y = lane_y[lane[i]]; w = (stop[i] - start[i]) * scale; if (w < 2) w = 2
    label = escape(text[i])
    if (kind[i] == "box") {
      row = boxes[lane[i]]++ % 2  # labels of neighbouring boxes on two rows
      printf "<rect class=\"bar\" data-lane=\"%s\" x=\"%s\" y=\"%d\" width=\"%.1f\" height=\"24\" rx=\"3\" fill=\"#4a7bd0\"><title>%s</title></rect>\n", lane[i], x(start[i]), y - 12, w, label
      label_at(i, y - 18 - 15 * row, "black", label)
    } else if (kind[i] == "count" || kind[i] == "work") {
      colour = kind[i] == "count" ? "#e89a2c" : "#3ca05a"
      printf "<rect class=\"bar\" data-lane=\"%s\" x=\"%s\" y=\"%d\" width=\"%.1f\" height=\"8\" fill=\"%s\"><title>%s</title></rect>\n", lane[i], x(start[i]), y + 16, w, colour, label
      label_at(i, y + 38, colour, label)
    } else if (kind[i] == "end") {
      printf "<line x1=\"%s\" y1=\"%d\" x2=\"%s\" y2=\"%d\" stroke=\"#c03030\" stroke-dasharray=\"4 3\"/>\n", x(start[i]), top + 10, x(start[i]), axis_y
      printf "<text x=\"%s\" y=\"%d\" text-anchor=\"end\" fill=\"#c03030\">%s</text>\n", x(start[i]) - 4, axis_y - 8, label
    }
  }
  # What the marks mean; drawn as paths, so that the bars and lines above are all that
  # the lanes hold.
  lx = left
  legend_mark("M" lx " " legend_y - 9 " h16 v12 h-16 z", "fill=\"#4a7bd0\"", "box on screen (shown to answered)")
  legend_mark("M" lx " " legend_y - 5 " h16 v8 h-16 z", "fill=\"#e89a2c\"", "count (main thread)")
  legend_mark("M" lx " " legend_y - 5 " h16 v8 h-16 z", "fill=\"#3ca05a\"", "reading and adding up (worker)")
  legend_mark("M" lx + 8 " " legend_y - 11 " v16", "stroke=\"#c03030\" stroke-dasharray=\"4 3\"", "process ends")
  print "</svg>"
}
