// Finding the page's elements by the design's identifiers.
export const $ = (selector, root = document) => root.querySelector(selector);
export const $$ = (selector, root = document) => [...root.querySelectorAll(selector)];

// A control of a template, not of a template inside it (the pages sit in the main window).
export function control(template, id) {
  for (const root of $$(`[data-template="${template}"]`)) {
    const found = $$(`[data-id="${id}"]`, root)
      .find((e) => e.parentElement.closest('[data-template]') === root);
    if (found) return found;
  }
  return null;
}
