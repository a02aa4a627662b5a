// For a screen without a keyboard (a phone): a text field whose characters are typed on the
// machine's keyboard as they come (the phone's keyboard shows for it), and Enter from its
// form's button or the keyboard's. `run()` is the ProgramRun typed into, or null.
export function typeThrough(form, field, run) {
    let typed = ""; // what the field held when last looked at
    field.addEventListener("input", () => {
        const now = field.value;
        let same = 0;
        while (same < typed.length && same < now.length && typed[same] === now[same]) same++;
        run()?.type("\b".repeat(typed.length - same) + now.slice(same));
        typed = now;
    });
    form.addEventListener("submit", (e) => {
        e.preventDefault();
        run()?.type("\n");
        field.value = typed = "";
    });
}
