<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>cli</name>
    <message>
        <source>cannot write %1: %2</source>
        <translation>cannot write %1: %2</translation>
    </message>
    <message>
        <source>Try &apos;tarvelon --help&apos; for more information.</source>
        <translation>Try &apos;tarvelon --help&apos; for more information.</translation>
    </message>
    <message>
        <source>%1: unknown option %2</source>
        <translation>%1: unknown option %2</translation>
    </message>
    <message>
        <source>%1: option %2 takes no value</source>
        <translation>%1: option %2 takes no value</translation>
    </message>
    <message>
        <source>&apos;%1...&apos; (%2 characters)</source>
        <translation>&apos;%1...&apos; (%2 characters)</translation>
    </message>
    <message>
        <source>%1 (U+%2) is not ASCII, which --full-ascii cannot encode</source>
        <translation>%1 (U+%2) is not ASCII, which --full-ascii cannot encode</translation>
    </message>
    <message>
        <source>line %1</source>
        <translation>line %1</translation>
    </message>
    <message>
        <source>lines %1</source>
        <translation>lines %1</translation>
    </message>
    <message>
        <source>every line from %1 on</source>
        <translation>every line from %1 on</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1 and %2</translation>
    </message>
    <message>
        <source>%1: not written: %2</source>
        <translation>%1: not written: %2</translation>
    </message>
    <message>
        <source>option %1 needs a value</source>
        <translation>option %1 needs a value</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>unknown option %1</translation>
    </message>
    <message>
        <source>unknown command %1: use draw or read</source>
        <translation>unknown command %1: use draw or read</translation>
    </message>
    <message>
        <source>no such directory</source>
        <translation>no such directory</translation>
    </message>
    <message>
        <source>not a directory</source>
        <translation>not a directory</translation>
    </message>
    <message>
        <source>directory not writable (%1)</source>
        <translation>directory not writable (%1)</translation>
    </message>
    <message>
        <source>removed %1 stale temporary file%2 of an interrupted batch from %3: %4%5</source>
        <translation>removed %1 stale temporary file%2 of an interrupted batch from %3: %4%5</translation>
    </message>
    <message>
        <source>draw: cannot tell the format of %1: use .png, .bmp, .svg, .pdf or .eps</source>
        <translation>draw: cannot tell the format of %1: use .png, .bmp, .svg, .pdf or .eps</translation>
    </message>
    <message>
        <source>cannot write %1: is a directory</source>
        <translation>cannot write %1: is a directory</translation>
    </message>
    <message>
        <source>cannot write %1: no such directory %2</source>
        <translation>cannot write %1: no such directory %2</translation>
    </message>
    <message>
        <source>cannot draw %1: %2</source>
        <translation>cannot draw %1: %2</translation>
    </message>
    <message>
        <source>line %1 is longer than %2 bytes</source>
        <translation>line %1 is longer than %2 bytes</translation>
    </message>
    <message>
        <source>cannot write to %1: %2</source>
        <translation>cannot write to %1: %2</translation>
    </message>
    <message>
        <source>%1:%2: cannot draw %3: %4</source>
        <translation>%1:%2: cannot draw %3: %4</translation>
    </message>
    <message>
        <source>cannot flush %1 to disk: %2</source>
        <translation>cannot flush %1 to disk: %2</translation>
    </message>
    <message>
        <source>draw: --check with --variant %1: the standard sets the symbol&apos;s check, which the variant draws itself</source>
        <translation>draw: --check with --variant %1: the standard sets the symbol&apos;s check, which the variant draws itself</translation>
    </message>
    <message>
        <source>draw: --full-ascii with --variant %1: the standard fixes the symbol characters</source>
        <translation>draw: --full-ascii with --variant %1: the standard fixes the symbol characters</translation>
    </message>
    <message>
        <source>draw: --variant %1: %2</source>
        <translation>draw: --variant %1: %2</translation>
    </message>
    <message>
        <source>draw: --scale magnifies the window&apos;s drawing; print geometry sets its size with --module and --dpi</source>
        <translation>draw: --scale magnifies the window&apos;s drawing; print geometry sets its size with --module and --dpi</translation>
    </message>
    <message>
        <source>draw: --no-print-optimize is for the window&apos;s drawing; print geometry widens spaces with --bar-reduction</source>
        <translation>draw: --no-print-optimize is for the window&apos;s drawing; print geometry widens spaces with --bar-reduction</translation>
    </message>
    <message>
        <source>draw: --format bmp: print geometry writes png, svg, pdf or eps</source>
        <translation>draw: --format bmp: print geometry writes png, svg, pdf or eps</translation>
    </message>
    <message>
        <source>draw: DATA %1 given with --batch; the data comes from the list</source>
        <translation>draw: DATA %1 given with --batch; the data comes from the list</translation>
    </message>
    <message>
        <source>draw: no DATA given</source>
        <translation>draw: no DATA given</translation>
    </message>
    <message>
        <source>draw: DATA is empty</source>
        <translation>draw: DATA is empty</translation>
    </message>
    <message>
        <source>draw: %1 goes with --batch</source>
        <translation>draw: %1 goes with --batch</translation>
    </message>
    <message>
        <source>draw: --variant %1: not code32, pzn, pzn7, hibc-lic, hibc-pas, logmars or vin</source>
        <translation>draw: --variant %1: not code32, pzn, pzn7, hibc-lic, hibc-pas, logmars or vin</translation>
    </message>
    <message>
        <source>draw: --scale %1: not a whole number from %2 to %3</source>
        <translation>draw: --scale %1: not a whole number from %2 to %3</translation>
    </message>
    <message>
        <source>draw: %1 is empty</source>
        <translation>draw: %1 is empty</translation>
    </message>
    <message>
        <source>draw: --batch is empty</source>
        <translation>draw: --batch is empty</translation>
    </message>
    <message>
        <source>draw: --format %1: not png, bmp, svg, pdf or eps</source>
        <translation>draw: --format %1: not png, bmp, svg, pdf or eps</translation>
    </message>
    <message>
        <source>draw: --names %1: not numbers or data</source>
        <translation>draw: --names %1: not numbers or data</translation>
    </message>
    <message>
        <source>cannot write to %1: it holds %2 file%3 of an earlier batch (%4%5); give --replace to write over them and remove the rest</source>
        <translation>cannot write to %1: it holds %2 file%3 of an earlier batch (%4%5); give --replace to write over them and remove the rest</translation>
    </message>
    <message>
        <source>cannot replace the earlier batch in %1: %2</source>
        <translation>cannot replace the earlier batch in %1: %2</translation>
    </message>
    <message>
        <source>draw: more than one DATA (%1 and %2); quote data with spaces</source>
        <translation>draw: more than one DATA (%1 and %2); quote data with spaces</translation>
    </message>
    <message>
        <source>draw: no output given (-o FILE or -o DIR)</source>
        <translation>draw: no output given (-o FILE or -o DIR)</translation>
    </message>
    <message>
        <source>draw: --vin-prefix goes with --variant vin</source>
        <translation>draw: --vin-prefix goes with --variant vin</translation>
    </message>
    <message>
        <source>draw: --batch writes into a directory, not to standard output</source>
        <translation>draw: --batch writes into a directory, not to standard output</translation>
    </message>
    <message>
        <source>draw: --format goes with --batch or -o -; FILE&apos;s extension sets the format</source>
        <translation>draw: --format goes with --batch or -o -; FILE&apos;s extension sets the format</translation>
    </message>
    <message>
        <source>cannot write standard output: %1</source>
        <translation>cannot write standard output: %1</translation>
    </message>
    <message>
        <source>draw: cannot tell the print format of %1: use .png, .svg, .pdf or .eps</source>
        <translation>draw: cannot tell the print format of %1: use .png, .svg, .pdf or .eps</translation>
    </message>
    <message>
        <source>the label is %1 x %2 mm, larger than a cell of the %3x%4 grid, %5 x %6 mm</source>
        <translation>the label is %1 x %2 mm, larger than a cell of the %3x%4 grid, %5 x %6 mm</translation>
    </message>
    <message>
        <source>the PDF writer failed</source>
        <translation>the PDF writer failed</translation>
    </message>
    <message>
        <source>%1: no label could be drawn; nothing written to %2</source>
        <translation>%1: no label could be drawn; nothing written to %2</translation>
    </message>
    <message>
        <source>draw: --grid, --margins and --gap go with --sheet</source>
        <translation>draw: --grid, --margins and --gap go with --sheet</translation>
    </message>
    <message>
        <source>draw: %1 goes with --sheet</source>
        <translation>draw: %1 goes with --sheet</translation>
    </message>
    <message>
        <source>draw: --sheet goes with --batch LIST</source>
        <translation>draw: --sheet goes with --batch LIST</translation>
    </message>
    <message>
        <source>draw: --sheet writes one PDF file: --format %1 is not pdf (give --format pdf, or leave it out)</source>
        <translation>draw: --sheet writes one PDF file: --format %1 is not pdf (give --format pdf, or leave it out)</translation>
    </message>
    <message>
        <source>draw: --sheet writes one PDF file: give -o FILE.pdf (not %1)</source>
        <translation>draw: --sheet writes one PDF file: give -o FILE.pdf (not %1)</translation>
    </message>
    <message>
        <source>draw: %1 names the files of a batch in a directory; --sheet writes one PDF file</source>
        <translation>draw: %1 names the files of a batch in a directory; --sheet writes one PDF file</translation>
    </message>
    <message>
        <source>draw: %1 %2: %3</source>
        <translation>draw: %1 %2: %3</translation>
    </message>
    <message>
        <source>not a module from %1 to %2 mm (or 4mil to 393mil)</source>
        <translation>not a module from %1 to %2 mm (or 4mil to 393mil)</translation>
    </message>
    <message>
        <source>not a whole number from %1 to %2</source>
        <translation>not a whole number from %1 to %2</translation>
    </message>
    <message>
        <source>not a ratio from %1 to %2</source>
        <translation>not a ratio from %1 to %2</translation>
    </message>
    <message>
        <source>not a length in mm from 0 to %1 % of the module</source>
        <translation>not a length in mm from 0 to %1 % of the module</translation>
    </message>
    <message>
        <source>not a height from %1 to %2 mm</source>
        <translation>not a height from %1 to %2 mm</translation>
    </message>
    <message>
        <source>not a whole number of modules from %1 to %2</source>
        <translation>not a whole number of modules from %1 to %2</translation>
    </message>
    <message>
        <source>not A4 or letter</source>
        <translation>not A4 or letter</translation>
    </message>
    <message>
        <source>not COLUMNSxROWS, each from 1 to %1</source>
        <translation>not COLUMNSxROWS, each from 1 to %1</translation>
    </message>
    <message>
        <source>not a length from 0 to %1 mm</source>
        <translation>not a length from 0 to %1 mm</translation>
    </message>
    <message>
        <source>not one length or four (TOP,RIGHT,BOTTOM,LEFT), each from 0 to %1 mm</source>
        <translation>not one length or four (TOP,RIGHT,BOTTOM,LEFT), each from 0 to %1 mm</translation>
    </message>
    <message>
        <source>not ACROSSxDOWN in mm, each above 0 and up to %1</source>
        <translation>not ACROSSxDOWN in mm, each above 0 and up to %1</translation>
    </message>
    <message>
        <source>not a whole number from 1 to %1</source>
        <translation>not a whole number from 1 to %1</translation>
    </message>
    <message>
        <source>not a whole number of cells from 0 up</source>
        <translation>not a whole number of cells from 0 up</translation>
    </message>
    <message>
        <source>draw: --ratio &apos;%1&apos;: under %2 with a module of %3 (%4 mm); a module under %5 mm needs a ratio from %2 to %6</source>
        <translation>draw: --ratio &apos;%1&apos;: under %2 with a module of %3 (%4 mm); a module under %5 mm needs a ratio from %2 to %6</translation>
    </message>
    <message>
        <source>draw: --bar-reduction %1: more than %2 % of the module (%3 mm); allowed from 0 to %4 mm</source>
        <translation>draw: --bar-reduction %1: more than %2 % of the module (%3 mm); allowed from 0 to %4 mm</translation>
    </message>
    <message>
        <source>--pitch %1x%2 and --gap %3 mm</source>
        <translation>--pitch %1x%2 and --gap %3 mm</translation>
    </message>
    <message>
        <source>--gap %1 mm</source>
        <translation>--gap %1 mm</translation>
    </message>
    <message>
        <source>draw: --grid %1x%2 with --margins %3 and %4 does not fit the %5 page (%6 x %7 mm)</source>
        <translation>draw: --grid %1x%2 with --margins %3 and %4 does not fit the %5 page (%6 x %7 mm)</translation>
    </message>
    <message>
        <source>draw: --skip %1: a page of the %2x%3 grid has %4 cells; skip from 0 to %5</source>
        <translation>draw: --skip %1: a page of the %2x%3 grid has %4 cells; skip from 0 to %5</translation>
    </message>
    <message>
        <source>read: --at %1: not two whole numbers X,Y (like 19,25)</source>
        <translation>read: --at %1: not two whole numbers X,Y (like 19,25)</translation>
    </message>
    <message>
        <source>read: --tries %1: not a whole number</source>
        <translation>read: --tries %1: not a whole number</translation>
    </message>
    <message>
        <source>read: --dpi %1: not a whole number from %2 to %3</source>
        <translation>read: --dpi %1: not a whole number from %2 to %3</translation>
    </message>
    <message>
        <source>read: --pages %1: not page numbers and ranges from 1 up (like 1-3,7 or 5-)</source>
        <translation>read: --pages %1: not page numbers and ranges from 1 up (like 1-3,7 or 5-)</translation>
    </message>
    <message>
        <source>read: --variant %1: not auto, code32, pzn, pzn7, hibc, hibc-lic, hibc-pas, logmars or vin</source>
        <translation>read: --variant %1: not auto, code32, pzn, pzn7, hibc, hibc-lic, hibc-pas, logmars or vin</translation>
    </message>
    <message>
        <source>read: no FILE given</source>
        <translation>read: no FILE given</translation>
    </message>
    <message>
        <source>read: --variant reads the raw characters by the standard&apos;s own rules; --check and --full-ascii do not go with it</source>
        <translation>read: --variant reads the raw characters by the standard&apos;s own rules; --check and --full-ascii do not go with it</translation>
    </message>
    <message>
        <source>read: --variant auto goes with --json, as a field of its own; name a variant to print what symbols mean</source>
        <translation>read: --variant auto goes with --json, as a field of its own; name a variant to print what symbols mean</translation>
    </message>
    <message>
        <source>read: --tries goes with --at</source>
        <translation>read: --tries goes with --at</translation>
    </message>
    <message>
        <source>read: --all and --at exclude each other</source>
        <translation>read: --all and --at exclude each other</translation>
    </message>
    <message>
        <source>read: standard input (&quot;-&quot;) can be read only once</source>
        <translation>read: standard input (&quot;-&quot;) can be read only once</translation>
    </message>
    <message>
        <source>no command given: use draw or read (tarvelon alone opens the window)</source>
        <translation>no command given: use draw or read (tarvelon alone opens the window)</translation>
    </message>
    <message>
        <source>cannot start the window (%1): %2</source>
        <translation>cannot start the window (%1): %2</translation>
    </message>
    <message>
        <source>cannot start the command line (%1): %2</source>
        <translation>cannot start the command line (%1): %2</translation>
    </message>
    <message>
        <source>DISPLAY and WAYLAND_DISPLAY are not set</source>
        <translation>DISPLAY and WAYLAND_DISPLAY are not set</translation>
    </message>
    <message>
        <source>the X display %1 does not answer</source>
        <translation>the X display %1 does not answer</translation>
    </message>
    <message>
        <source>no display to open the window on (%1); &apos;tarvelon --help&apos; lists the commands that need none</source>
        <translation>no display to open the window on (%1); &apos;tarvelon --help&apos; lists the commands that need none</translation>
    </message>
</context>
<context>
    <name>error</name>
    <message>
        <source>no such file</source>
        <translation>no such file</translation>
    </message>
    <message>
        <source>is a directory</source>
        <translation>is a directory</translation>
    </message>
    <message>
        <source>cannot be opened for reading</source>
        <translation>cannot be opened for reading</translation>
    </message>
    <message>
        <source>empty file</source>
        <translation>empty file</translation>
    </message>
    <message>
        <source>not a picture</source>
        <translation>not a picture</translation>
    </message>
    <message>
        <source>corrupt or truncated picture</source>
        <translation>corrupt or truncated picture</translation>
    </message>
    <message>
        <source>picture too large</source>
        <translation>picture too large</translation>
    </message>
    <message>
        <source>no such page</source>
        <translation>no such page</translation>
    </message>
    <message>
        <source>the document cannot be read</source>
        <translation>the document cannot be read</translation>
    </message>
    <message>
        <source>page too complex</source>
        <translation>page too complex</translation>
    </message>
    <message>
        <source>cannot be written</source>
        <translation>cannot be written</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>out of memory</translation>
    </message>
    <message>
        <source>not a picture of 1, 3 or 4 channels</source>
        <translation>not a picture of 1, 3 or 4 channels</translation>
    </message>
    <message>
        <source>option out of range</source>
        <translation>option out of range</translation>
    </message>
    <message>
        <source>no data to draw</source>
        <translation>no data to draw</translation>
    </message>
    <message>
        <source>encrypted PDF: it needs a password</source>
        <translation>encrypted PDF: it needs a password</translation>
    </message>
    <message>
        <source>wrong check digit</source>
        <translation>wrong check digit</translation>
    </message>
    <message>
        <source>wrong length</source>
        <translation>wrong length</translation>
    </message>
    <message>
        <source>character outside the variant&apos;s set</source>
        <translation>character outside the variant&apos;s set</translation>
    </message>
    <message>
        <source>value out of range</source>
        <translation>value out of range</translation>
    </message>
    <message>
        <source>not that variant</source>
        <translation>not that variant</translation>
    </message>
    <message>
        <source>encrypted PDF: the password is wrong</source>
        <translation>encrypted PDF: the password is wrong</translation>
    </message>
</context>
<context>
    <name>help</name>
    <message>
        <source>
Drawing:
  -o, --output FILE    the picture to write (also -oFILE, -o=FILE); its extension (.png,
                       .bmp, .svg) sets the format, and &quot;-&quot; writes to standard output in
                       the format --format names (PNG without it)
                         tarvelon draw -o label.png HELLO-42
                         tarvelon draw -o - HELLO-42 &gt; label.png
                         tarvelon draw --format svg -o - HELLO-42 &gt; label.svg
  -o, --output DIR     with --batch: an existing directory for the pictures
      --batch LIST     one symbol per line of LIST (&quot;-&quot; reads standard input), written to
                       DIR/00001.png, DIR/00002.png, ... by line number; an empty line is
                       skipped but keeps its number; LF and CR LF both end a line. DIR gets
                       index.tsv too: line, file, data and status (written, refused, not
                       written) of each line, tab-separated, with a header line
                         tarvelon draw -o labels --batch parts.txt
                         printf &apos;A1\nB2\n&apos; | tarvelon draw -o labels --batch -
      --names NAMING   with --batch: numbers (default) names files by line number, data
                       after their data: letters, digits, &quot;-&quot;, &quot;+&quot; and &quot;.&quot; kept, any other
                       character &quot;_&quot;, and &quot;-2&quot;, &quot;-3&quot;, ... for a name taken before
                         tarvelon draw -o labels --batch parts.txt --names data
      --replace        with --batch: write over the files of an earlier batch in DIR (its
                       index.tsv, the files it names, numbered files) and remove those this
                       batch does not write; without it such a DIR is refused
                         tarvelon draw -o labels --batch parts.txt --replace
      --format FORMAT  with --batch or -o -: png (default), bmp or svg
                         tarvelon draw -o labels --batch parts.txt --format svg
      --no-print-optimize
                       narrow spaces of 1 and wide of 3 columns (default 2 and 4)
                         tarvelon draw --no-print-optimize -o small.png A1
      --no-text        no human-readable line under the bars
                         tarvelon draw --no-text -o bars.bmp A1
      --check          add the modulo-43 check character
                         tarvelon draw --check -o checked.png A1
      --full-ascii     encode any ASCII text in Code 39 Full ASCII: lower case, punctuation
                       and control characters become two symbol characters (&quot;a&quot; is +A);
                       in print geometry too, and the human-readable line shows them
                         tarvelon draw --full-ascii -o hello.png &apos;Hello!&apos;
                         tarvelon draw --full-ascii --module 0.3 -o hello.pdf &apos;Hello!&apos;
      --variant NAME   draw DATA as an application standard of Code 39, in print geometry,
                       its check digit computed (or verified when given) and its line
                       printed as the standard prints it:
                         code32    Italian pharmacy code: 8 digits (&quot;A931028462&quot; under it)
                         pzn       PZN: 7 digits (&quot;PZN - 12345678&quot;); pzn7 the old 6
                         hibc-lic  HIBC: labeler, product, unit (&quot;A123BJC5D6E71&quot;), or the
                                   whole text from &quot;+&quot; with its check character
                         hibc-pas  HIBC provider data, after its &quot;+/&quot;
                         logmars   MIL-STD-1189: ratio 3:1, the check character, bars at
                                   least 6.35 mm (0.25 in) high
                         vin       a vehicle&apos;s 17 characters (the check digit verified
                                   when the first is 1 to 5, North America)
      --vin-prefix     with --variant vin: an &quot;I&quot; before the VIN in the bars, as vehicles
                       often carry it (the line under the bars shows the VIN alone)
                         tarvelon draw --variant vin --vin-prefix -o car.png 1M8GDM9AXKP042788
                         tarvelon draw --variant code32 -o box.png 93102846
                         tarvelon draw --variant logmars --module 0.254 -o part.pdf NSN-5305
      --scale N        every canvas pixel becomes N x N picture pixels, 1 to 20
                       (default 1); the text is drawn N times larger
                         tarvelon draw --scale 4 -o print.png A1
</source>
        <translation>
Drawing:
  -o, --output FILE    the picture to write (also -oFILE, -o=FILE); its extension (.png,
                       .bmp, .svg) sets the format, and &quot;-&quot; writes to standard output in
                       the format --format names (PNG without it)
                         tarvelon draw -o label.png HELLO-42
                         tarvelon draw -o - HELLO-42 &gt; label.png
                         tarvelon draw --format svg -o - HELLO-42 &gt; label.svg
  -o, --output DIR     with --batch: an existing directory for the pictures
      --batch LIST     one symbol per line of LIST (&quot;-&quot; reads standard input), written to
                       DIR/00001.png, DIR/00002.png, ... by line number; an empty line is
                       skipped but keeps its number; LF and CR LF both end a line. DIR gets
                       index.tsv too: line, file, data and status (written, refused, not
                       written) of each line, tab-separated, with a header line
                         tarvelon draw -o labels --batch parts.txt
                         printf &apos;A1\nB2\n&apos; | tarvelon draw -o labels --batch -
      --names NAMING   with --batch: numbers (default) names files by line number, data
                       after their data: letters, digits, &quot;-&quot;, &quot;+&quot; and &quot;.&quot; kept, any other
                       character &quot;_&quot;, and &quot;-2&quot;, &quot;-3&quot;, ... for a name taken before
                         tarvelon draw -o labels --batch parts.txt --names data
      --replace        with --batch: write over the files of an earlier batch in DIR (its
                       index.tsv, the files it names, numbered files) and remove those this
                       batch does not write; without it such a DIR is refused
                         tarvelon draw -o labels --batch parts.txt --replace
      --format FORMAT  with --batch or -o -: png (default), bmp or svg
                         tarvelon draw -o labels --batch parts.txt --format svg
      --no-print-optimize
                       narrow spaces of 1 and wide of 3 columns (default 2 and 4)
                         tarvelon draw --no-print-optimize -o small.png A1
      --no-text        no human-readable line under the bars
                         tarvelon draw --no-text -o bars.bmp A1
      --check          add the modulo-43 check character
                         tarvelon draw --check -o checked.png A1
      --full-ascii     encode any ASCII text in Code 39 Full ASCII: lower case, punctuation
                       and control characters become two symbol characters (&quot;a&quot; is +A);
                       in print geometry too, and the human-readable line shows them
                         tarvelon draw --full-ascii -o hello.png &apos;Hello!&apos;
                         tarvelon draw --full-ascii --module 0.3 -o hello.pdf &apos;Hello!&apos;
      --variant NAME   draw DATA as an application standard of Code 39, in print geometry,
                       its check digit computed (or verified when given) and its line
                       printed as the standard prints it:
                         code32    Italian pharmacy code: 8 digits (&quot;A931028462&quot; under it)
                         pzn       PZN: 7 digits (&quot;PZN - 12345678&quot;); pzn7 the old 6
                         hibc-lic  HIBC: labeler, product, unit (&quot;A123BJC5D6E71&quot;), or the
                                   whole text from &quot;+&quot; with its check character
                         hibc-pas  HIBC provider data, after its &quot;+/&quot;
                         logmars   MIL-STD-1189: ratio 3:1, the check character, bars at
                                   least 6.35 mm (0.25 in) high
                         vin       a vehicle&apos;s 17 characters (the check digit verified
                                   when the first is 1 to 5, North America)
      --vin-prefix     with --variant vin: an &quot;I&quot; before the VIN in the bars, as vehicles
                       often carry it (the line under the bars shows the VIN alone)
                         tarvelon draw --variant vin --vin-prefix -o car.png 1M8GDM9AXKP042788
                         tarvelon draw --variant code32 -o box.png 93102846
                         tarvelon draw --variant logmars --module 0.254 -o part.pdf NSN-5305
      --scale N        every canvas pixel becomes N x N picture pixels, 1 to 20
                       (default 1); the text is drawn N times larger
                         tarvelon draw --scale 4 -o print.png A1
</translation>
    </message>
    <message>
        <source>Usage: tarvelon                                 open the window
       tarvelon draw [OPTIONS] -o FILE DATA     draw one Code 39 symbol into FILE
       tarvelon draw [OPTIONS] -o DIR --batch LIST
                                                draw one symbol per line of LIST
       tarvelon read [--all | --at X,Y [--tries N]] [--check] [--full-ascii] [--json]
                     FILE...
                                                read the symbol in each picture
       tarvelon --help | --version
</source>
        <translation>Usage: tarvelon                                 open the window
       tarvelon draw [OPTIONS] -o FILE DATA     draw one Code 39 symbol into FILE
       tarvelon draw [OPTIONS] -o DIR --batch LIST
                                                draw one symbol per line of LIST
       tarvelon read [--all | --at X,Y [--tries N]] [--check] [--full-ascii] [--json]
                     FILE...
                                                read the symbol in each picture
       tarvelon --help | --version
</translation>
    </message>
    <message>
        <source>
  --                   ends the options, so that DATA may begin with &quot;-&quot;
                         tarvelon draw -o minus.png -- -42
  --lang zh|en         the language of messages (otherwise the locale&apos;s: LANGUAGE, LC_ALL,
                       LC_MESSAGES, LANG; English for en*, Chinese for zh* and for C)
                         tarvelon --lang en read scan.png
  -h, --help           show this help
  -V, --version        show the version

Output of read: the data, one line per picture; with several pictures, each line is
FILE, a tab, and the data. Errors go to standard error.

Read --full-ascii prints a symbol&apos;s control characters and backslashes as \n, \t, \xHH
and \\, so that each symbol stays one line; --json gives the exact text.

Exit status:
  0  every symbol was drawn, every picture decoded
  1  some batch line was refused, or some picture did not decode
  2  a usage error, refused DATA, or a file that could not be read or written
</source>
        <translation>
  --                   ends the options, so that DATA may begin with &quot;-&quot;
                         tarvelon draw -o minus.png -- -42
  --lang zh|en         the language of messages (otherwise the locale&apos;s: LANGUAGE, LC_ALL,
                       LC_MESSAGES, LANG; English for en*, Chinese for zh* and for C)
                         tarvelon --lang en read scan.png
  -h, --help           show this help
  -V, --version        show the version

Output of read: the data, one line per picture; with several pictures, each line is
FILE, a tab, and the data. Errors go to standard error.

Read --full-ascii prints a symbol&apos;s control characters and backslashes as \n, \t, \xHH
and \\, so that each symbol stays one line; --json gives the exact text.

Exit status:
  0  every symbol was drawn, every picture decoded
  1  some batch line was refused, or some picture did not decode
  2  a usage error, refused DATA, or a file that could not be read or written
</translation>
    </message>
    <message>
        <source>Error codes (&quot;error_code&quot; of read --json; the library&apos;s ErrorName with _):</source>
        <translation>Error codes (&quot;error_code&quot; of read --json; the library&apos;s ErrorName with _):</translation>
    </message>
    <message>
        <source>
Print geometry (true size; any of these options, or a .pdf or .eps FILE, selects it):
      --module MM      the narrow element (X-dimension) in millimetres, 0.1 to 10, or in
                       mils with &quot;mil&quot; (default 10mil = 0.254 mm)
                         tarvelon draw --module 0.33 -o label.png A1
                         tarvelon draw --module 15mil -o label.pdf A1
      --dpi D          the printer&apos;s resolution for PNG, 72 to 4800 (default 300); every
                       bar and space is a whole number of its pixels
                         tarvelon draw --module 10mil --dpi 600 -o label.png A1
      --ratio R        wide to narrow, 2.0 to 3.0 (default 3.0; at least 2.2 when the
                       module is under 0.5 mm)
                         tarvelon draw --ratio 2.5 -o label.svg A1
      --bar-reduction MM
                       bars narrower and spaces wider by MM, the printer&apos;s ink spread; at
                       most 40 % of the module (default 0)
                         tarvelon draw --module 0.3 --bar-reduction 0.05 -o label.png A1
      --height MM      height of the bars, 1 to 1000 (default: 15 % of the symbol&apos;s
                       length, at least 6.35)
      --quiet-zone N   white on each side in modules, 10 to 100 (default 10)
      --format FORMAT  with --batch or -o -: png, svg, pdf or eps in print geometry
                         tarvelon draw --module 0.3 --format pdf -o labels --batch parts.txt
                         tarvelon draw --module 0.3 --format pdf -o - A1 &gt; label.pdf
      --sheet PAGE     with --batch: lay the labels out on A4 or letter pages, left to
                       right and top to bottom, into one PDF FILE; when no label can be
                       drawn, no FILE is written
      --grid CxR       labels per page across and down, 1 to 100 each (default 3x8)
      --margins MM     white around the page&apos;s edge, 0 to 100 (default 10); or four
                       lengths TOP,RIGHT,BOTTOM,LEFT
      --gap MM         between labels, 0 to 100 (default 2)
                         tarvelon draw --batch parts.txt --sheet A4 --grid 3x8 -o labels.pdf
      --pitch AxD      for stock whose labels are spaced wider than they are: a label&apos;s
                       top-left corner AxD mm across and down from its neighbour&apos;s, from
                       the top and left margins; a cell is the pitch less the gap
                         tarvelon draw --batch parts.txt --sheet A4 --grid 3x7
                           --margins 15.1,7.2,15.1,7.2 --pitch 66x38.1 --gap 0 -o labels.pdf
      --copies N       each label N times in a row, 1 to 10000 (default 1)
      --skip K         leave the first K cells of the first page empty: a sheet that was
                       started before (default 0)
                         tarvelon draw --batch parts.txt --sheet A4 --copies 3 --skip 5
                           -o labels.pdf
</source>
        <translation>
Print geometry (true size; any of these options, or a .pdf or .eps FILE, selects it):
      --module MM      the narrow element (X-dimension) in millimetres, 0.1 to 10, or in
                       mils with &quot;mil&quot; (default 10mil = 0.254 mm)
                         tarvelon draw --module 0.33 -o label.png A1
                         tarvelon draw --module 15mil -o label.pdf A1
      --dpi D          the printer&apos;s resolution for PNG, 72 to 4800 (default 300); every
                       bar and space is a whole number of its pixels
                         tarvelon draw --module 10mil --dpi 600 -o label.png A1
      --ratio R        wide to narrow, 2.0 to 3.0 (default 3.0; at least 2.2 when the
                       module is under 0.5 mm)
                         tarvelon draw --ratio 2.5 -o label.svg A1
      --bar-reduction MM
                       bars narrower and spaces wider by MM, the printer&apos;s ink spread; at
                       most 40 % of the module (default 0)
                         tarvelon draw --module 0.3 --bar-reduction 0.05 -o label.png A1
      --height MM      height of the bars, 1 to 1000 (default: 15 % of the symbol&apos;s
                       length, at least 6.35)
      --quiet-zone N   white on each side in modules, 10 to 100 (default 10)
      --format FORMAT  with --batch or -o -: png, svg, pdf or eps in print geometry
                         tarvelon draw --module 0.3 --format pdf -o labels --batch parts.txt
                         tarvelon draw --module 0.3 --format pdf -o - A1 &gt; label.pdf
      --sheet PAGE     with --batch: lay the labels out on A4 or letter pages, left to
                       right and top to bottom, into one PDF FILE; when no label can be
                       drawn, no FILE is written
      --grid CxR       labels per page across and down, 1 to 100 each (default 3x8)
      --margins MM     white around the page&apos;s edge, 0 to 100 (default 10); or four
                       lengths TOP,RIGHT,BOTTOM,LEFT
      --gap MM         between labels, 0 to 100 (default 2)
                         tarvelon draw --batch parts.txt --sheet A4 --grid 3x8 -o labels.pdf
      --pitch AxD      for stock whose labels are spaced wider than they are: a label&apos;s
                       top-left corner AxD mm across and down from its neighbour&apos;s, from
                       the top and left margins; a cell is the pitch less the gap
                         tarvelon draw --batch parts.txt --sheet A4 --grid 3x7
                           --margins 15.1,7.2,15.1,7.2 --pitch 66x38.1 --gap 0 -o labels.pdf
      --copies N       each label N times in a row, 1 to 10000 (default 1)
      --skip K         leave the first K cells of the first page empty: a sheet that was
                       started before (default 0)
                         tarvelon draw --batch parts.txt --sheet A4 --copies 3 --skip 5
                           -o labels.pdf
</translation>
    </message>
    <message>
        <source>
Reading:
      --at X,Y         read from just right of column X on row Y, as a click on the
                       window&apos;s canvas does; X and Y may be negative. Without --at the
                       symbol is looked for: rows from the middle out, each start left of
                       a black run after at least 10 non-black pixels, for pure black
                       drawings; then the picture is scanned as a photo or a scan is: at any
                       angle, in any light, inverted too
                         tarvelon read --at 19,25 scan.bmp
      --all            every symbol of each picture, one per line, top to bottom
                         tarvelon read --all shelf.jpg
      --check          the last character of a symbol is its modulo-43 check character:
                       a symbol whose check character is right is reported without it,
                       one whose check character is wrong is not reported (with --json:
                       reported as &quot;check&quot;: &quot;invalid&quot;)
                         tarvelon read --check label.png
      --full-ascii     decode Code 39 Full ASCII: +A is &quot;a&quot;, /A is &quot;!&quot;, %U is NUL; a
                       symbol that is no Full ASCII sequence is reported as it reads
                         tarvelon read --full-ascii hello.png
      --json           one JSON object per picture or page, one per line: the file, the
                       page, and each symbol&apos;s text, raw characters, corners (picture
                       pixels, start-top, stop-top, stop-bottom, start-bottom), angle in
                       degrees, lines agreed and check state; &quot;error&quot; (the message) and
                       &quot;error_code&quot; (see Error codes below) when it failed
                         tarvelon read --json --all scans/*.png
      --pages LIST     of a PDF or TIFF file (or any picture, its page 1), only these
                       pages: numbers and ranges, &quot;5-&quot; to the end; each page is named
                       FILE:PAGE in every output
                         tarvelon read --pages 1-3,7 scan.pdf
      --dpi D          render PDF pages at D dots per inch, 72 to 1200 (default 300)
                         tarvelon read --dpi 600 fine-print.pdf
      --password PASS  open encrypted PDFs with PASS (either of their passwords); the
                       environment&apos;s TARVELON_PDF_PASSWORD is read when it is not given,
                       and keeps the password out of the process list
                         TARVELON_PDF_PASSWORD=secret tarvelon read locked.pdf
      --tries N        with --at: also try the rows below Y, N rows in all (1 to 12;
                       values outside are clamped; default 1)
                         tarvelon read --at 19,20 --tries 5 scan.bmp
      --variant NAME   print what each symbol means as an application standard of Code 39,
                       from its raw characters: code32 (the pharmacy number, &quot;A931028462&quot;),
                       pzn, pzn7, hibc (hibc-lic: labeler, product, unit; hibc-pas), logmars
                       or vin (its check state); a symbol that is not that variant is not
                       printed, and why is said (wrong-check, wrong-length, bad-character,
                       out-of-range, not-variant). auto, with --json only: a &quot;variant&quot;
                       field for each symbol, the standard it validates as, or null
                         tarvelon read --variant code32 box.jpg
                         tarvelon read --json --variant auto shelf.jpg
  FILE &quot;-&quot;             reads the picture from standard input
                         tarvelon read - &lt; scan.png
</source>
        <translation>
Reading:
      --at X,Y         read from just right of column X on row Y, as a click on the
                       window&apos;s canvas does; X and Y may be negative. Without --at the
                       symbol is looked for: rows from the middle out, each start left of
                       a black run after at least 10 non-black pixels, for pure black
                       drawings; then the picture is scanned as a photo or a scan is: at any
                       angle, in any light, inverted too
                         tarvelon read --at 19,25 scan.bmp
      --all            every symbol of each picture, one per line, top to bottom
                         tarvelon read --all shelf.jpg
      --check          the last character of a symbol is its modulo-43 check character:
                       a symbol whose check character is right is reported without it,
                       one whose check character is wrong is not reported (with --json:
                       reported as &quot;check&quot;: &quot;invalid&quot;)
                         tarvelon read --check label.png
      --full-ascii     decode Code 39 Full ASCII: +A is &quot;a&quot;, /A is &quot;!&quot;, %U is NUL; a
                       symbol that is no Full ASCII sequence is reported as it reads
                         tarvelon read --full-ascii hello.png
      --json           one JSON object per picture or page, one per line: the file, the
                       page, and each symbol&apos;s text, raw characters, corners (picture
                       pixels, start-top, stop-top, stop-bottom, start-bottom), angle in
                       degrees, lines agreed and check state; &quot;error&quot; (the message) and
                       &quot;error_code&quot; (see Error codes below) when it failed
                         tarvelon read --json --all scans/*.png
      --pages LIST     of a PDF or TIFF file (or any picture, its page 1), only these
                       pages: numbers and ranges, &quot;5-&quot; to the end; each page is named
                       FILE:PAGE in every output
                         tarvelon read --pages 1-3,7 scan.pdf
      --dpi D          render PDF pages at D dots per inch, 72 to 1200 (default 300)
                         tarvelon read --dpi 600 fine-print.pdf
      --password PASS  open encrypted PDFs with PASS (either of their passwords); the
                       environment&apos;s TARVELON_PDF_PASSWORD is read when it is not given,
                       and keeps the password out of the process list
                         TARVELON_PDF_PASSWORD=secret tarvelon read locked.pdf
      --tries N        with --at: also try the rows below Y, N rows in all (1 to 12;
                       values outside are clamped; default 1)
                         tarvelon read --at 19,20 --tries 5 scan.bmp
      --variant NAME   print what each symbol means as an application standard of Code 39,
                       from its raw characters: code32 (the pharmacy number, &quot;A931028462&quot;),
                       pzn, pzn7, hibc (hibc-lic: labeler, product, unit; hibc-pas), logmars
                       or vin (its check state); a symbol that is not that variant is not
                       printed, and why is said (wrong-check, wrong-length, bad-character,
                       out-of-range, not-variant). auto, with --json only: a &quot;variant&quot;
                       field for each symbol, the standard it validates as, or null
                         tarvelon read --variant code32 box.jpg
                         tarvelon read --json --variant auto shelf.jpg
  FILE &quot;-&quot;             reads the picture from standard input
                         tarvelon read - &lt; scan.png
</translation>
    </message>
    <message>
        <source>nothing that looks like bars</source>
        <translation>nothing that looks like bars</translation>
    </message>
    <message>
        <source>bars, but not two widths of bars and of spaces</source>
        <translation>bars, but not two widths of bars and of spaces</translation>
    </message>
    <message>
        <source>the bars make no whole characters (a stop character cut off)</source>
        <translation>the bars make no whole characters (a stop character cut off)</translation>
    </message>
    <message>
        <source>a character that Code 39 does not have</source>
        <translation>a character that Code 39 does not have</translation>
    </message>
    <message>
        <source>not framed by start and stop characters</source>
        <translation>not framed by start and stop characters</translation>
    </message>
    <message>
        <source>symbols read, none with a right check character (--check)</source>
        <translation>symbols read, none with a right check character (--check)</translation>
    </message>
    <message>
        <source>the file does not exist</source>
        <translation>the file does not exist</translation>
    </message>
    <message>
        <source>a folder was given for a file</source>
        <translation>a folder was given for a file</translation>
    </message>
    <message>
        <source>no permission, or the system failed to read</source>
        <translation>no permission, or the system failed to read</translation>
    </message>
    <message>
        <source>a file or standard input without bytes</source>
        <translation>a file or standard input without bytes</translation>
    </message>
    <message>
        <source>none of the formats read here</source>
        <translation>none of the formats read here</translation>
    </message>
    <message>
        <source>a picture file that is damaged or cut short</source>
        <translation>a picture file that is damaged or cut short</translation>
    </message>
    <message>
        <source>over the picture limits (pixels, a side, or the file&apos;s size)</source>
        <translation>over the picture limits (pixels, a side, or the file&apos;s size)</translation>
    </message>
    <message>
        <source>a page asked for with --pages that the file does not have</source>
        <translation>a page asked for with --pages that the file does not have</translation>
    </message>
    <message>
        <source>a TIFF or PDF that is damaged or cut short</source>
        <translation>a TIFF or PDF that is damaged or cut short</translation>
    </message>
    <message>
        <source>a page over its rendering time or memory</source>
        <translation>a page over its rendering time or memory</translation>
    </message>
    <message>
        <source>the output could not be written; nothing was left in its place</source>
        <translation>the output could not be written; nothing was left in its place</translation>
    </message>
    <message>
        <source>the picture&apos;s working copy could not be had</source>
        <translation>the picture&apos;s working copy could not be had</translation>
    </message>
    <message>
        <source>a picture in memory of no pixels</source>
        <translation>a picture in memory of no pixels</translation>
    </message>
    <message>
        <source>an option out of its range</source>
        <translation>an option out of its range</translation>
    </message>
    <message>
        <source>data holds a character Code 39 cannot draw</source>
        <translation>data holds a character Code 39 cannot draw</translation>
    </message>
    <message>
        <source>nothing to draw</source>
        <translation>nothing to draw</translation>
    </message>
    <message>
        <source>a PDF that needs a password</source>
        <translation>a PDF that needs a password</translation>
    </message>
    <message>
        <source>a variant&apos;s check digit or character that is not right</source>
        <translation>a variant&apos;s check digit or character that is not right</translation>
    </message>
    <message>
        <source>the variant&apos;s characters, too few or too many</source>
        <translation>the variant&apos;s characters, too few or too many</translation>
    </message>
    <message>
        <source>a character the variant does not have, or in the wrong place</source>
        <translation>a character the variant does not have, or in the wrong place</translation>
    </message>
    <message>
        <source>a Code 32 number above 999999999</source>
        <translation>a Code 32 number above 999999999</translation>
    </message>
    <message>
        <source>characters without the variant&apos;s shape</source>
        <translation>characters without the variant&apos;s shape</translation>
    </message>
    <message>
        <source>an encrypted PDF that the password given does not open</source>
        <translation>an encrypted PDF that the password given does not open</translation>
    </message>
</context>
<context>
    <name>read</name>
    <message>
        <source>standard input</source>
        <translation>standard input</translation>
    </message>
    <message>
        <source>picture too large (more than %1 MB)</source>
        <translation>picture too large (more than %1 MB)</translation>
    </message>
    <message>
        <source>empty input</source>
        <translation>empty input</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>cannot read %1: %2</translation>
    </message>
    <message>
        <source>no page %1 (it has 1 page)</source>
        <translation>no page %1 (it has 1 page)</translation>
    </message>
    <message>
        <source>no page %1 (it has %2 pages)</source>
        <translation>no page %1 (it has %2 pages)</translation>
    </message>
</context>
<context>
    <name>reader</name>
    <message>
        <source>错误: 条码区域空白</source>
        <translation>error: no barcode here</translation>
    </message>
    <message>
        <source>错误: 条码不能识别</source>
        <translation>error: barcode not recognised</translation>
    </message>
    <message>
        <source>错误: 条码校验</source>
        <comment>element count</comment>
        <translation>error: no stop character (the bars make no whole characters)</translation>
    </message>
    <message>
        <source>错误: 条码格式无效</source>
        <translation>error: not a Code 39 character</translation>
    </message>
    <message>
        <source>错误: 条码无效</source>
        <translation>error: no start or stop character</translation>
    </message>
    <message>
        <source>错误: 条码校验</source>
        <comment>check character</comment>
        <translation>error: wrong check character</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>error</translation>
    </message>
</context>
<context>
    <name>render</name>
    <message>
        <source>%1 字符无效</source>
        <translation>%1 is not a Code 39 character</translation>
    </message>
</context>
<context>
    <name>window</name>
    <message>
        <source>文件不存在</source>
        <translation>the file does not exist</translation>
    </message>
    <message>
        <source>这是一个文件夹，不是图片文件</source>
        <translation>this is a folder, not a picture file</translation>
    </message>
    <message>
        <source>文件无法读取（没有读取权限或读取出错）</source>
        <translation>the file cannot be read (no permission, or a read error)</translation>
    </message>
    <message>
        <source>文件不是图片，或者是不支持的图片格式</source>
        <translation>the file is not a picture, or not in a supported format</translation>
    </message>
    <message>
        <source>图片太大（%1 像素），最多只能打开 %2 像素、每边不超过 %3 像素的图片</source>
        <translation>the picture is too large (%1 pixels); pictures of at most %2 pixels and %3 pixels a side can be opened</translation>
    </message>
    <message>
        <source>图片文件已损坏或不完整</source>
        <translation>the picture file is damaged or incomplete</translation>
    </message>
    <message>
        <source>请选择一个Bmp格式的图片</source>
        <translation>Choose a BMP picture</translation>
    </message>
    <message>
        <source>关于程序</source>
        <translation>About</translation>
    </message>
    <message>
        <source>剪贴板中的图片</source>
        <translation>the picture on the clipboard</translation>
    </message>
    <message>
        <source>拖放的图片</source>
        <translation>the dropped picture</translation>
    </message>
    <message>
        <source>条码太长: 数据有 %1 个字符, 在这些设置下最多 %2 个</source>
        <translation>barcode too long: the data has %1 characters, at most %2 with these settings</translation>
    </message>
    <message>
        <source>条码太长: 条码下面的文字超过画布的最大宽度 %1 像素</source>
        <translation>barcode too long: the text under the bars is wider than the largest canvas, %1 pixels</translation>
    </message>
    <message>
        <source>无法打开图片“%1”：%2。</source>
        <translation>Cannot open the picture &quot;%1&quot;: %2.</translation>
    </message>
    <message>
        <source>复制到剪切板</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>输入条码数据:</source>
        <translation>Barcode data:</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>印刷优化</source>
        <translation>For printing</translation>
    </message>
    <message>
        <source>Increases spacing</source>
        <translation>Increases spacing</translation>
    </message>
    <message>
        <source>添加标志</source>
        <translation>Add text</translation>
    </message>
    <message>
        <source>Human readable</source>
        <translation>Human readable</translation>
    </message>
    <message>
        <source>添加校验字符</source>
        <translation>Add check</translation>
    </message>
    <message>
        <source>Not commonly used</source>
        <translation>Not commonly used</translation>
    </message>
    <message>
        <source>读取到的条形码的值:</source>
        <translation>Barcode read:</translation>
    </message>
    <message>
        <source>打开条码图片</source>
        <translation>Open picture</translation>
    </message>
    <message>
        <source>退出(&amp;Q)</source>
        <translation>&amp;Quit</translation>
    </message>
    <message>
        <source>识别条码时,请把鼠标移动到bmp图像的前面单击!</source>
        <translation>To read, click just left of the bars!</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>打开条码图片...</source>
        <translation>Open picture...</translation>
    </message>
    <message>
        <source>粘贴图片</source>
        <translation>Paste picture</translation>
    </message>
    <message>
        <source>读取整个图片</source>
        <translation>Read the whole picture</translation>
    </message>
    <message>
        <source>新建</source>
        <translation>New</translation>
    </message>
    <message>
        <source>复制结果</source>
        <translation>Copy result</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>缩小</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>实际大小 / 适合窗口</source>
        <translation>Actual size / fit window</translation>
    </message>
    <message>
        <source>上一页</source>
        <translation>Previous page</translation>
    </message>
    <message>
        <source>下一页</source>
        <translation>Next page</translation>
    </message>
    <message>
        <source>Tarvelon 条码工具</source>
        <translation>Tarvelon barcode tool</translation>
    </message>
    <message>
        <source>绘制 Code 39 条码，或读取图片中的 Code 39 条码</source>
        <translation>Draws Code 39 barcodes, or reads Code 39 barcodes in pictures</translation>
    </message>
    <message>
        <source>条码数据</source>
        <translation>Barcode data</translation>
    </message>
    <message>
        <source>输入要绘制的条码数据，每次修改都会立即重新绘制条码</source>
        <translation>Type the data to draw; the barcode is redrawn at every change</translation>
    </message>
    <message>
        <source>输入条码数据</source>
        <translation>Enter barcode data</translation>
    </message>
    <message>
        <source>条码数据输入框的说明</source>
        <translation>Label of the barcode data box</translation>
    </message>
    <message>
        <source>读取提示</source>
        <translation>Reading hint</translation>
    </message>
    <message>
        <source>识别条码时，请把鼠标移动到图像中条码的前面单击</source>
        <translation>To read a barcode, click just left of its bars in the picture</translation>
    </message>
    <message>
        <source>绘制条码的选项</source>
        <translation>Options for drawing the barcode</translation>
    </message>
    <message>
        <source>加宽条码的空白，弥补印刷时油墨的扩散</source>
        <translation>Widens the spaces to make up for ink spreading in print</translation>
    </message>
    <message>
        <source>在条码下面印出条码数据</source>
        <translation>Prints the data under the bars</translation>
    </message>
    <message>
        <source>在条码数据后面添加模 43 校验字符（不常用）</source>
        <translation>Adds the modulo-43 check character after the data (not commonly used)</translation>
    </message>
    <message>
        <source>读取到的条形码的值</source>
        <translation>Barcode read</translation>
    </message>
    <message>
        <source>最近一次读取条码的结果</source>
        <translation>The result of the latest read</translation>
    </message>
    <message>
        <source>读取结果</source>
        <translation>Read result</translation>
    </message>
    <message>
        <source>读取到的条码数据，或者读取失败的原因</source>
        <translation>The data read, or why the read failed</translation>
    </message>
    <message>
        <source>条码画布</source>
        <translation>Barcode canvas</translation>
    </message>
    <message>
        <source>显示绘制的条码或打开的图片。在条码左边单击读取这一行；Ctrl+R 读取整个图片；右键菜单列出所有命令</source>
        <translation>Shows the drawn barcode or the opened picture. Click left of a barcode to read that row; Ctrl+R reads the whole picture; the context menu lists every command</translation>
    </message>
    <message>
        <source>把画布上的图像作为图片复制到剪贴板</source>
        <translation>Copies the canvas to the clipboard as a picture</translation>
    </message>
    <message>
        <source>打开一个图片文件来读取其中的条码（Ctrl+O）</source>
        <translation>Opens a picture file to read its barcodes (Ctrl+O)</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>关闭窗口并退出程序（Alt+Q）</source>
        <translation>Closes the window and quits (Alt+Q)</translation>
    </message>
    <message>
        <source>显示程序的名称和网址</source>
        <translation>Shows the name and the web address of the program</translation>
    </message>
    <message>
        <source>页:</source>
        <translation>Page:</translation>
    </message>
    <message>
        <source>页码说明</source>
        <translation>Page label</translation>
    </message>
    <message>
        <source>文档的页码</source>
        <translation>The page number of the document</translation>
    </message>
    <message>
        <source>页码</source>
        <translation>Page</translation>
    </message>
    <message>
        <source>显示文档的这一页（PgUp 上一页，PgDn 下一页）</source>
        <translation>Shows this page of the document (PgUp previous, PgDn next)</translation>
    </message>
    <message>
        <source>页码输入</source>
        <translation>Page number</translation>
    </message>
    <message>
        <source>输入要显示的页码</source>
        <translation>Type the page to show</translation>
    </message>
    <message>
        <source>总页数</source>
        <translation>Page count</translation>
    </message>
    <message>
        <source>文档一共有多少页</source>
        <translation>How many pages the document has</translation>
    </message>
    <message>
        <source>页码栏</source>
        <translation>Page bar</translation>
    </message>
    <message>
        <source>选择文档中显示的页</source>
        <translation>Chooses the page of the document to show</translation>
    </message>
    <message>
        <source>无法显示文档的第 %1 页：%2。</source>
        <translation>Cannot show page %1 of the document: %2.</translation>
    </message>
    <message>
        <source>（%1）</source>
        <translation> (%1)</translation>
    </message>
    <message>
        <source>“%1”</source>
        <translation> &quot;%1&quot;</translation>
    </message>
    <message>
        <source>无法打开文档%1：文件已损坏、不完整或者加密（%2）。</source>
        <translation>Cannot open the document%1: the file is damaged, incomplete or encrypted (%2).</translation>
    </message>
    <message>
        <source>无法打开文档%1的第 1 页：%2。</source>
        <translation>Cannot open page 1 of the document%1: %2.</translation>
    </message>
    <message>
        <source>无法打开%1：%2。</source>
        <translation>Cannot open %1: %2.</translation>
    </message>
    <message>
        <source>读取结果：</source>
        <translation>Read result: </translation>
    </message>
    <message>
        <source>没有可以复制的结果: 还没有读取到条码数据。</source>
        <translation>No result to copy: no barcode data has been read yet.</translation>
    </message>
    <message>
        <source>没有复制: 条码太长, 画布上没有完整的条码。</source>
        <translation>Not copied: the barcode is too long, the canvas holds no whole barcode.</translation>
    </message>
    <message>
        <source>另存为</source>
        <translation>Save as</translation>
    </message>
    <message>
        <source>打印...</source>
        <translation>Print...</translation>
    </message>
    <message>
        <source>另存为...</source>
        <translation>Save as...</translation>
    </message>
    <message>
        <source>没有条码数据</source>
        <translation>no barcode data</translation>
    </message>
    <message>
        <source>没有可以打印的条码: %1</source>
        <translation>No barcode to print: %1</translation>
    </message>
    <message>
        <source>无法保存文件 %1: %2</source>
        <translation>Cannot save the file %1: %2</translation>
    </message>
    <message>
        <source>请使用 .png、.svg 或 .pdf 文件</source>
        <translation>use a .png, .svg or .pdf file</translation>
    </message>
    <message>
        <source>画布水平滚动条</source>
        <translation>Canvas horizontal scroll bar</translation>
    </message>
    <message>
        <source>左右移动放大的或很大的图片</source>
        <translation>Moves a zoomed or large picture left and right</translation>
    </message>
    <message>
        <source>画布垂直滚动条</source>
        <translation>Canvas vertical scroll bar</translation>
    </message>
    <message>
        <source>上下移动放大的或很大的图片</source>
        <translation>Moves a zoomed or large picture up and down</translation>
    </message>
    <message>
        <source>打印设置</source>
        <translation>Print settings</translation>
    </message>
    <message>
        <source>窄单元宽度:</source>
        <translation>Narrow module:</translation>
    </message>
    <message>
        <source>宽窄比:</source>
        <translation>Wide to narrow:</translation>
    </message>
    <message>
        <source>图片分辨率:</source>
        <translation>Resolution:</translation>
    </message>
    <message>
        <source>文件“%1”已经存在。要替换它吗？</source>
        <translation>The file &quot;%1&quot; already exists. Replace it?</translation>
    </message>
    <message>
        <source>网址：</source>
        <translation>Web: </translation>
    </message>
    <message>
        <source>Code 39</source>
        <translation>Code 39</translation>
    </message>
    <message>
        <source>Code 32 意大利药品码</source>
        <translation>Code 32 Italian pharmacy code</translation>
    </message>
    <message>
        <source>PZN 德国药品码</source>
        <translation>PZN German pharmacy code</translation>
    </message>
    <message>
        <source>PZN7 旧德国药品码</source>
        <translation>PZN7 old German pharmacy code</translation>
    </message>
    <message>
        <source>HIBC LIC 医疗器械供应商</source>
        <translation>HIBC LIC labeler</translation>
    </message>
    <message>
        <source>HIBC PAS 医疗机构</source>
        <translation>HIBC PAS provider</translation>
    </message>
    <message>
        <source>LOGMARS 美军标准</source>
        <translation>LOGMARS US military</translation>
    </message>
    <message>
        <source>VIN 车辆识别号</source>
        <translation>VIN vehicle identification number</translation>
    </message>
    <message>
        <source>校验位错误</source>
        <translation>wrong check digit</translation>
    </message>
    <message>
        <source>长度错误</source>
        <translation>wrong length</translation>
    </message>
    <message>
        <source>含有无效字符</source>
        <translation>holds a character it cannot have</translation>
    </message>
    <message>
        <source>数值超出范围</source>
        <translation>value out of range</translation>
    </message>
    <message>
        <source>不是这种条码</source>
        <translation>not this kind of symbol</translation>
    </message>
    <message>
        <source>条码类型</source>
        <translation>Symbology</translation>
    </message>
    <message>
        <source>VIN 前加 I</source>
        <translation>VIN with I before it</translation>
    </message>
    <message>
        <source>LOGMARS 的宽窄比必须是 3:1，不是 %1</source>
        <translation>LOGMARS needs a wide-to-narrow ratio of 3:1, not %1</translation>
    </message>
    <message>
        <source>密码不正确。请重新输入文档%1的密码：</source>
        <translation>The password is wrong. Enter the password of the document%1 again:</translation>
    </message>
    <message>
        <source>文档%1已加密。请输入密码：</source>
        <translation>The document%1 is encrypted. Enter its password:</translation>
    </message>
    <message>
        <source>输入密码</source>
        <translation>Enter password</translation>
    </message>
</context>
</TS>
